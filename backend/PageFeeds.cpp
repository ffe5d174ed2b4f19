/*
 * Turns back-end state into JSON text and hands it to the window's pages through
 * Bridge::callMethod. The browse list is the one feed that can span several turns of the event
 * loop: browse() starts a chain in feedBrowse(), whose end starts the command queue again. The
 * programme, cache and folder feeds finish within their call. The cache and folder lists are built
 * by hand as JSON arrays, with names and paths passed through jsonString().
 */
#include "backend/PageFeeds.h"

#include "backend/CatalogueStore.h"
#include "backend/CommandQueue.h"
#include "bridge/Bridge.h"
#include "bridge/ObjectNames.h"
#include "bridge/Paths.h"
#include "storage/FileUtil.h"
#include "stream/episode/Cache.h"
#include "stream/torrent/Torrent.h"
#include "stream/torrent/VideoFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>

PageFeeds::PageFeeds(CatalogueStore& store, Cache& cache, Torrent& torrent, CommandQueue& queue,
                     const Bridge& bridge, const Paths& paths, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_cache(cache)
    , m_torrent(torrent)
    , m_queue(queue)
    , m_bridge(bridge)
    , m_paths(paths)
{
}

bool PageFeeds::browse()
{
    // With more than one part the chain takes over and the caller must not advance the queue
    // itself. A single part goes out whole, and value(0) gives an empty array of bytes should the
    // list have no element.
    const QByteArrayList parts = m_store.rows();
    if (parts.size() > 1) {
        // Thousands of rows at once would hold the window for longer than a frame.
        feedBrowse(parts, 0);
        return true;
    }
    m_bridge.callMethod(ObjectName::PageBrowse, QStringLiteral("update"), QString::fromUtf8(parts.value(0)));
    return false;
}

void PageFeeds::feedBrowse(const QByteArrayList& parts, int i)
{
    // For three parts, i runs 0, 1, 2 through addPart, the flag being true for 0 alone, and i = 3
    // falls through to showParts.
    if (i < parts.size()) {
        m_bridge.callMethod(ObjectName::PageBrowse, QStringLiteral("addPart"), QString::fromUtf8(parts.at(i)), i == 0);
        // The lambda holds its own copy of the list, which is implicitly shared and so cheap. With
        // this as context, a pending step is dropped if the object is destroyed.
        QTimer::singleShot(1, this, [this, parts, i] { feedBrowse(parts, i + 1); });
        return;
    }
    m_bridge.callMethod(ObjectName::PageBrowse, QStringLiteral("showParts"));
    // Listing them took a turn of its own: the lines behind go on in the next one.
    QTimer::singleShot(1, &m_queue, &CommandQueue::next);
}

void PageFeeds::program(const QString& id, const QString& episode)
{
    if (id.isEmpty())
        return;
    m_bridge.callMethod(ObjectName::PageProgram, QStringLiteral("update"),
                        QString::fromUtf8(QJsonDocument(m_store.program(id)).toJson(QJsonDocument::Indented)),
                        episode);
}

void PageFeeds::cache()
{
    m_cache.updateCacheFiles();
    m_cache.checkCache();
    QString text = QStringLiteral("[");
    for (const QFileInfo& file : qAsConst(m_cache.files)) {
        if (!VideoFiles::isVideo(file.fileName()))
            continue;
        // A file still downloading has its full length on disk already (sparse): the page says
        // it is being received (size -1) until its torrent is complete.
        const QString hash = findHashFromPath(file.path(), m_paths.cache);
        // A hash the torrent session does not hold counts as not receiving, so its file keeps its
        // real size.
        const bool receiving = m_torrent.contains(hash) && !m_torrent.isComplete(hash);
        // "inside" is the path below the torrent's own folder: <cache>/<hash>/a/b.mkv gives
        // a/b.mkv.
        text += QStringLiteral("{\"filePath\":") + jsonString(file.filePath())
                + QStringLiteral(",\"fileName\":") + jsonString(file.fileName())
                + QStringLiteral(",\"hash\":") + jsonString(hash)
                + QStringLiteral(",\"inside\":") + jsonString(QDir(m_paths.cache + QLatin1Char('/') + hash).relativeFilePath(file.filePath()))
                + QStringLiteral(",\"size\":") + QString::number(receiving ? -1 : file.size())
                + QStringLiteral("},");
    }
    // Each entry ends in a comma, so the last one is cut. With no entries the text is still "[",
    // one character long, and becomes "[]".
    if (text.size() > 1)
        text.chop(1);
    text += QLatin1Char(']');
    m_bridge.callMethod(ObjectName::PageCache, QStringLiteral("update"), text);
}

void PageFeeds::folder(const QString& folder)
{
    QString text = QStringLiteral("[");
    if (folder == QLatin1String("V")) {
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
            // Volume entries carry no "writable" key, since read-only ones are dropped here.
            if (!volume.isValid() || !volume.isReady() || volume.isReadOnly())
                continue;
            text += QStringLiteral("{\"filePath\":") + jsonString(volume.name())
                    + QStringLiteral(",\"fileName\":") + jsonString(volume.displayName())
                    + QStringLiteral(",\"type\":\"V\"},");
        }
    } else {
        // Collected before output because QDirIterator promises no order. Without the
        // Subdirectories and Hidden flags, it yields direct, visible entries.
        QList<QFileInfo> entries;
        QDirIterator it(folder, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            entries << it.fileInfo();
        }
        // Folders first, then files; by name in UTF-16 order within each kind.
        std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
            // Names are compared only within one kind, case-sensitively: "B" (66) comes before "a"
            // (97).
            if (a.isDir() != b.isDir())
                return a.isDir();
            return a.fileName() < b.fileName();
        });
        for (const QFileInfo& e : qAsConst(entries)) {
            text += QStringLiteral("{\"filePath\":") + jsonString(e.filePath())
                    + QStringLiteral(",\"fileName\":") + jsonString(e.fileName())
                    + QStringLiteral(",\"writable\":")
                    + (e.isWritable() ? QStringLiteral("true") : QStringLiteral("false"))
                    + QStringLiteral(",\"type\":\"") + (e.isDir() ? QLatin1Char('D') : QLatin1Char('F'))
                    + QStringLiteral("\"},");
        }
    }
    if (text.size() > 1)
        text.chop(1);
    text += QLatin1Char(']');
    m_bridge.callMethod(ObjectName::FileDialog, QStringLiteral("update"), text);
    if (folder == QLatin1String("V")) {
        // The browser's setPath takes two arguments; a one-argument call would not reach it.
        m_bridge.callMethod(ObjectName::FileDialog, QStringLiteral("setPath"), QString(), QStringLiteral("0"));
    } else {
        // A path that does not exist or names a file gives "0", as isDir() is false for both.
        const QFileInfo info(folder);
        m_bridge.callMethod(ObjectName::FileDialog, QStringLiteral("setPath"), folder,
                            info.isDir() && info.isWritable() ? QStringLiteral("1") : QStringLiteral("0"));
    }
}
