/*
 * Picks at compile time how an upgrade reaches the user, and opens a downloaded image in the
 * desktop's file manager.
 */
#include "backend/Platform.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace Platform {

UpgradeDelivery upgradeDelivery()
{
#if defined(Q_OS_MACOS)
    return UpgradeDelivery::DiskImage;
#else
    return UpgradeDelivery::Package;
#endif
}

QString imagePlatform()
{
    return QStringLiteral("M");
}

void openUpgradeImage(const QString& image, const QString& version)
{
#if defined(Q_OS_MACOS)
    QProcess hdiutil;
    hdiutil.start(QStringLiteral("hdiutil"), {QStringLiteral("attach"), image});
    // Blocks the calling thread so that the volume can be mounted before its folder is opened;
    // version 1.2 opens /Volumes/ZEBO_1.2.
    hdiutil.waitForFinished(10000);
    QDesktopServices::openUrl(QUrl::fromLocalFile(QStringLiteral("/Volumes/ZEBO_") + version));
#else
    Q_UNUSED(version)
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(image).absolutePath()));
#endif
}

} // namespace Platform
