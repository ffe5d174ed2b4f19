#include "backend/CatalogueStore.h"

#include "backend/Catalogue.h"
#include "bridge/Bridge.h"
#include "bridge/ObjectNames.h"
#include "bridge/Paths.h"
#include "deployment/Deployment.h"
#include "storage/FileUtil.h"
#include "stream/torrent/Torrent.h"

#include <QDebug>
#include <QFileInfo>

CatalogueStore::CatalogueStore(Torrent& torrent, const Bridge& bridge, const Paths& paths, QObject* parent)
    : QObject(parent)
    , m_torrent(torrent)
    , m_bridge(bridge)
    , m_paths(paths)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CatalogueStore::timedOut);
    // Finishes of other torrents come through the same signal. After forgetHash() a late finish of
    // the catalogue no longer matches and starts no load.
    connect(&m_torrent, &Torrent::finished, this, [this](const QString& hash) {
        if (hash == m_torrent.programHash)
            arrived();
    });
    connect(&m_loader, &CatalogueLoader::loaded, this, &CatalogueStore::gotCatalogue);
    connect(&m_savedLoader, &CatalogueLoader::loaded, this,
            [this](bool ok, const QJsonArray& programmes, const QByteArrayList& rows, const QDate& day) {
                // A fetched catalogue that came meanwhile is the newer one.
                if (ok && m_programs.isEmpty()) {
                    m_programs = programmes;
                    m_rows = rows;
                    m_rowsOf = programmes;
                    m_rowsDay = day;
                    qDebug() << "_saved program_" << m_programs.size();
                }
                // The list is emptied before its callbacks run, since one of them may call
                // loadSaved() again and append to it. They run even when the saved file could not
                // be read, so m_programs may still be empty then.
                const QList<std::function<void()>> waiting = std::move(m_afterSaved);
                m_afterSaved.clear();
                for (const auto& then : waiting)
                    then();
            });
    connect(&m_banners, &BannerFetcher::landed, this, [this](const QString& id) {
        m_bridge.callMethod(ObjectName::Main, QStringLiteral("showBanner"), id);
    });
}

void CatalogueStore::fetch(const QString& hash)
{
    if (m_torrent.isComplete(hash)) {
        arrived();
        return;
    }
    // Set before the torrent is added, so that a finish reported at once already matches.
    m_torrent.programHash = hash;
    m_torrent.addByHash(hash, m_paths.download, true);
    m_timer.start(Deployment::catalogueTimeoutMs());
}

QString CatalogueStore::currentHash() const
{
    return m_torrent.programHash;
}

void CatalogueStore::forgetHash()
{
    m_timer.stop();
    m_torrent.programHash.clear();
}

void CatalogueStore::arrived()
{
    m_timer.stop();
    const QString source = m_paths.download + QStringLiteral("/p.data");
    if (!QFileInfo::exists(source)) {
        emit missing();
        return;
    }
    // Decoded before it replaces anything, and off the window's thread.
    if (!m_loader.load(source, Deployment::catalogueMask(), m_paths.program + QStringLiteral("/p.data")))
        qDebug() << "CATALOGUE ALREADY LOADING";
}

void CatalogueStore::gotCatalogue(bool ok, const QJsonArray& programmes, const QByteArrayList& rows,
                                  const QDate& day)
{
    if (!ok) {
        qWarning() << "CATALOGUE UNREADABLE" << m_torrent.programHash;
        m_torrent.programHash.clear();
        // decoded(false) waits until the saved copy is in or has failed. With a catalogue already
        // in memory it is emitted at once, and that catalogue stays.
        loadSaved([this] { emit decoded(false); });
        return;
    }
    m_programs = programmes;
    m_rows = rows;
    m_rowsOf = programmes;
    m_rowsDay = day;
    qDebug() << "_got program_";
    emit decoded(true);
}

void CatalogueStore::loadSaved(const std::function<void()>& then)
{
    const QString saved = m_paths.program + QStringLiteral("/p.data");
    // Here the callback runs before loadSaved() returns: the programmes are already in memory, or
    // there is neither a load under way nor a file to read.
    if (!m_programs.isEmpty() || (!m_savedLoader.busy() && !QFileInfo::exists(saved))) {
        then();
        return;
    }
    // Two calls during one load start a single thread; both callbacks then run in the order they
    // were added.
    m_afterSaved << then;
    if (!m_savedLoader.busy())
        m_savedLoader.load(saved, Deployment::catalogueMask(), QString());
}

void CatalogueStore::saveFiles()
{
    m_programFiles.saveAll(m_programs, m_paths.program);
}

void CatalogueStore::fetchMissingBanners()
{
    m_banners.fetchMissing(m_programs, m_paths.banner);
}

QJsonObject CatalogueStore::program(const QString& id)
{
    // Programme files exist only under safe ids; any other id names no programme, and is never
    // made into a path.
    if (!BannerFetcher::safeId(id)) {
        if (!id.isEmpty())
            qDebug() << "REFUSED: programme id" << id;
        return QJsonObject();
    }
    // While the files of a new catalogue are being written the record is the catalogue's own
    // (the last entry of that id, as the last write wins): waiting for thousands of files would
    // freeze the window.
    const auto inHand = [this, &id] {
        for (int i = int(m_programs.size()) - 1; i >= 0; --i) {
            const QJsonObject p = m_programs.at(i).toObject();
            if (p.value(QStringLiteral("id")).toString() == id)
                return p;
        }
        return QJsonObject();
    };
    if (m_programFiles.writing())
        return inHand();
    m_programFiles.wait();
    const QJsonObject saved = loadJson(m_paths.program + QLatin1Char('/') + id);
    // A file not written yet (the catalogue in hand is newer than the files, or the data
    // folder cannot be written): the catalogue's own record.
    return saved.isEmpty() ? inHand() : saved;
}

bool CatalogueStore::isPublished(const QString& hash, const QString& id) const
{
    // Lowered because the two comparisons with the torrent's own hashes are case-sensitive.
    const QString h = hash.toLower();
    if (!isHash(h))
        return false;
    if (h == m_torrent.programHash || h == m_torrent.upgradeHash)
        return true;
    // Episode entries read "quality|hash|...".
    for (const QJsonValue& value : m_programs) {
        const QJsonObject p = value.toObject();
        // An empty id searches every programme. Entries sharing an id are all searched, as a match
        // on the id does not end the loop.
        if (!id.isEmpty() && p.value(QStringLiteral("id")).toString() != id)
            continue;
        const QJsonObject dates = p.value(QStringLiteral("hash")).toObject();
        for (auto date = dates.begin(); date != dates.end(); ++date) {
            for (const QJsonValue& entry : date.value().toArray()) {
                // For "hd|AB12|x" the section is "AB12", which matches ab12 since case is ignored.
                if (entry.toString().section(QLatin1Char('|'), 1, 1).compare(h, Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
    }
    return false;
}

QByteArrayList CatalogueStore::rows()
{
    // Equal arrays share their data, so a catalogue still in hand compares at once.
    const QDate today = QDate::currentDate();
    // The rows depend on the day as well: a list made before midnight is made again on the first
    // call after it, even for the same catalogue.
    if (m_rows.isEmpty() || m_rowsOf != m_programs || m_rowsDay != today) {
        m_rows = ProgramFiles::rows(m_programs, today);
        m_rowsOf = m_programs;
        m_rowsDay = today;
    }
    return m_rows;
}
