#include "backend/Upgrade.h"

#include "backend/Platform.h"
#include "bridge/Bridge.h"
#include "bridge/ObjectNames.h"
#include "bridge/Paths.h"
#include "storage/FileUtil.h"
#include "stream/torrent/Torrent.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

Upgrade::Upgrade(const QString& version, Torrent& torrent, const Bridge& bridge, const Paths& paths,
                 QObject* parent)
    : QObject(parent)
    , m_running(version)
    , m_torrent(torrent)
    , m_bridge(bridge)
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
    if (f.at(2) != QLatin1String("M"))
        return;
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
    const QString image = m_paths.download + QStringLiteral("/ZEBO_") + m_version + QStringLiteral(".dmg");
    Platform::openUpgradeImage(image, m_version);
    emit quitRequested();
}

void Upgrade::arrived()
{
    m_bridge.callMethod(ObjectName::Upgrade, QStringLiteral("set"), m_version);
    qDebug() << "_got upgrade_";
}
