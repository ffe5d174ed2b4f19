#pragma once

#include <QString>

// Services of the desktop that differ by platform.
namespace Platform {

// How a newer version reaches this platform's users.
enum class UpgradeDelivery {
    // The program fetches its own disk image (the script's "U" lines of imagePlatform()) and
    // opens it for the user, who installs from there: macOS.
    DiskImage,
    // The package comes from where the user installed the program (the distribution's package
    // manager, a store); the program only tells of the new version and fetches nothing.
    Package,
};
UpgradeDelivery upgradeDelivery();

// The platform letter of the script's "U" lines that announce a release ("M", with the macOS
// disk image); a DiskImage platform installs their image, the others only tell of the version.
QString imagePlatform();

// Makes a downloaded upgrade image available to the user: on macOS the disk image is attached
// with "hdiutil" (at most 10 seconds) and its volume "/Volumes/ZEBO_<version>" is opened. Only
// DiskImage platforms come here; elsewhere (where the tests take that way) the folder holding
// the image is shown instead.
void openUpgradeImage(const QString& image, const QString& version);

} // namespace Platform
