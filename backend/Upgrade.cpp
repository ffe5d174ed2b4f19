#include "backend/Upgrade.h"

#include "backend/Platform.h"
#include "bridge/Bridge.h"
#include "bridge/CommandSink.h"
#include "bridge/ObjectNames.h"
#include "bridge/Paths.h"
#include "storage/FileUtil.h"
#include "stream/torrent/Torrent.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

Upgrade::Upgrade(const QString& version, Torrent& torrent, const Bridge& bridge, CommandSink& sink,
                 const Paths& paths, QObject* parent)
    : QObject(parent)
    , m_running(version)
    , m_torrent(torrent)
    , m_bridge(bridge)
    , m_sink(sink)
    , m_paths(paths)
{
    connect(&m_torrent, &Torrent::finished, this, [this](const QString& hash) {
        if (hash == m_torrent.upgradeHash)
            arrived();
    });
}

void Upgrade::offer(const QStringList& f)
{
    const QString version = f.at(1);
    // Only a well-formed line may clean up the download folder: a version of digits and dots,
    // the platform, and a real hash.
    static const QRegularExpression versionPattern(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    if (!versionPattern.match(version).hasMatch() || !isHash(f.at(3))) {
        qDebug() << "U REFUSED:" << f;
        return;
    }
    if (!(version > m_running))
        return;
    if (f.at(2) != Platform::imagePlatform())
        return;
    if (m_delivery == Platform::UpgradeDelivery::Package) {
        // The line tells of the release; its image is not this platform's to install.
        if (version > m_told) {
            m_told = version;
            // After the lines the script has queued, the start-up's "busy|stop" among them.
            QTimer::singleShot(0, this, [this, version] { tell(version); });
        }
        return;
    }
    const QString hash = f.at(3).toLower();
    if (hash == m_torrent.upgradeHash) {
        if (m_torrent.isComplete(hash))
            arrived();
        return;
    }
    m_version = version;
    m_torrent.upgradeHash = hash;
    m_torrent.addByHash(hash, m_paths.download, true);
    QList<QFileInfo> files;
    listFiles(m_paths.download, files);
    for (const QFileInfo& file : qAsConst(files)) {
        if (!file.fileName().contains(m_version) && !file.fileName().endsWith(QLatin1String(".data")))
            QFile::remove(file.absoluteFilePath());
    }
}

void Upgrade::install()
{
    if (m_delivery != Platform::UpgradeDelivery::DiskImage) {
        qDebug() << "UPGRADE REFUSED: this platform installs no image";
        return;
    }
    const QString image = m_paths.download + QStringLiteral("/ZEBO_") + m_version + QStringLiteral(".dmg");
    Platform::openUpgradeImage(image, m_version);
    emit quitRequested();
}

void Upgrade::arrived()
{
    m_bridge.callMethod(ObjectName::Upgrade, QStringLiteral("set"), m_version);
    qDebug() << "_got upgrade_";
}

void Upgrade::tell(const QString& version)
{
    // The TV page's new-version mark, as where an image comes: a notice over the window at every
    // start would stand between the viewer and the episode reopening.
    qDebug() << "NEW VERSION:" << version;
    m_bridge.callMethod(ObjectName::Upgrade, QStringLiteral("setPackage"), version);
}
