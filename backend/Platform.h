#pragma once

#include <QString>

// Services of the desktop that differ by platform.
namespace Platform {

// Makes a downloaded upgrade image available to the user: on macOS the disk image is attached
// with "hdiutil" (at most 10 seconds) and its volume "/Volumes/ZEBO_<version>" is opened; other
// platforms cannot mount the image, so the folder holding it is shown instead.
void openUpgradeImage(const QString& image, const QString& version);

} // namespace Platform
