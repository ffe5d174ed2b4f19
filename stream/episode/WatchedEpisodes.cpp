/*
 * Turns requests about an episode, keyed by its torrent's hash, into calls on the torrent session,
 * the monitor, the play log, the cache and the player. The hash ties them together: it finds the
 * history record, names the folder under the cache and is compared with the hash now streaming to
 * decide whether anything must be started. queue() and last() rebuild an episode from its record
 * and hand it to Playback::watch(), while play() sends a file and its stored position to the
 * player. The settings that eject() blanks are the ones last() reads. removeFile() ends in
 * remove() when no other video would be left.
 */
#include "stream/episode/WatchedEpisodes.h"

#include "bridge/Bridge.h"
#include "bridge/CatalogueView.h"
#include "bridge/CommandSink.h"
#include "bridge/ObjectNames.h"
#include "bridge/Paths.h"
#include "storage/FileUtil.h"
#include "storage/PlayLog.h"
#include "stream/episode/Cache.h"
#include "stream/episode/EpisodeNeighbours.h"
#include "stream/episode/Monitor.h"
#include "stream/episode/Playback.h"
#include "stream/player/SubtitleFiles.h"
#include "stream/torrent/Torrent.h"
#include "stream/torrent/VideoFiles.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

// Only references are kept, so every object passed in has to outlive this one.
WatchedEpisodes::WatchedEpisodes(Torrent& torrent, Playback& playback, Monitor& monitor, PlayLog& playLog,
                                 Cache& cache, CatalogueView& catalogue, const Bridge& bridge, CommandSink& sink,
                                 const Paths& paths)
    : m_torrent(torrent)
    , m_playback(playback)
    , m_monitor(monitor)
    , m_playLog(playLog)
    , m_cache(cache)
    , m_catalogue(catalogue)
    , m_bridge(bridge)
    , m_sink(sink)
    , m_paths(paths)
{
}

void WatchedEpisodes::play(const QString& file, const QString& hash, const QString& id, const QString& episode,
                           const QString& pause)
{
    if (!QFileInfo::exists(file))
        return;
    // The hash names the history record's file.
    if (!isHash(hash)) {
        qDebug() << "REFUSED: not a hash";
        return;
    }
    // An episode from outside the catalogue is named as the monitor made it out.
    QString title = m_catalogue.program(id).value(QStringLiteral("title")).toString();
    if (title.isEmpty() && m_playback.streamHash() == hash)
        title = m_playback.streaming().title;
    // Comes before the hand-over to the player because it returns the stored position, which
    // travels as the last field of playVideo.
    const QString position = m_playLog.begin(id, episode, hash, file, title);
    // When this hash already streams, the episode the playback holds is left as it is. Otherwise
    // one is built from the record, with the title and path found here put over the recorded ones.
    if (m_playback.streamHash().compare(hash, Qt::CaseInsensitive) != 0) {
        Episode e = recorded(hash, id, episode);
        e.title = title;
        e.filePath = file;
        m_playback.playing(e);
    }
    m_bridge.callMethod(ObjectName::Player, QStringLiteral("setNeighbours"),
                        EpisodeNeighbours::of(m_catalogue.program(id), episode));
    // One string with six tab-separated fields; their order is part of the call.
    m_bridge.callMethod(ObjectName::Player, QStringLiteral("playVideo"),
                        QStringList{file, hash, id, episode, pause, position}.join(QLatin1Char('\t')));
}

Episode WatchedEpisodes::recorded(const QString& hash, const QString& id, const QString& episode) const
{
    const QJsonObject r = m_playLog.record(hash);
    Episode e;
    e.hash = hash;
    e.id = id;
    e.episode = episode;
    e.title = r.value(QStringLiteral("title")).toString();
    e.date = r.value(QStringLiteral("airDate")).toString();
    // -1 stands for no file chosen, since 0 would be a usable index.
    e.fileIndex = r.value(QStringLiteral("fileIndex")).toInt(-1);
    return e;
}

void WatchedEpisodes::logSeek(const QString& hash, const QString& ms, const QString& duration)
{
    m_playLog.seek(hash, ms, duration);
    m_bridge.callMethod(ObjectName::PageHistory, QStringLiteral("setSeek"), hash, ms, duration);
}

void WatchedEpisodes::queue(const QString& hash, const QString& pause)
{
    const QJsonObject r = m_playLog.record(hash);
    const QString recordHash = r.value(QStringLiteral("hash")).toString();
    // Also ends the call for a hash without a record, as the field then reads as empty.
    if (!isHash(recordHash))
        return;
    const QString id = r.value(QStringLiteral("id")).toString();
    const QString episode = r.value(QStringLiteral("episode")).toString();
    m_sink.command(QStringLiteral("play|") + r.value(QStringLiteral("filePath")).toString() + QLatin1Char('|')
                   + recordHash + QLatin1Char('|') + id + QLatin1Char('|') + episode + QLatin1Char('|') + pause);
    const QString h = recordHash.toLower();
    // An episode stopped (ejected) keeps its torrent but not its monitor: a file still
    // downloading is only read through the monitor's piece-aware reader.
    if (h != m_playback.streamHash() || !m_monitor.watching(h)) {
        // With the same hash but no monitor watching, the torrent stays in the session and is
        // merely added and watched again.
        if (m_playback.streamHash() != h)
            m_torrent.removeByHash(m_playback.streamHash(), false);
        m_torrent.addByHash(h, m_paths.cache + QLatin1Char('/') + h, m_catalogue.isPublished(h, id), true);
        m_playback.watch(recorded(h, id, episode), true);
    }
    m_bridge.setProperty(ObjectName::MainTab, QStringLiteral("m_currentIndex"), 0);
}

void WatchedEpisodes::last()
{
    QSettings settings;
    const QString hash = settings.value(QStringLiteral("lastHash")).toString().toLower();
    // After an eject the stored hash is empty, so its size of 0 stops here; a full one has 40 hex
    // digits.
    if (hash == m_playback.streamHash() || hash.size() != 40)
        return;
    const QString id = settings.value(QStringLiteral("lastProgram")).toString();
    m_torrent.addByHash(hash, m_paths.cache + QLatin1Char('/') + hash, m_catalogue.isPublished(hash, id), true);
    m_playback.watch(recorded(hash, id, settings.value(QStringLiteral("lastEpisode")).toString()), false);
}

void WatchedEpisodes::eject()
{
    m_monitor.stop();
    m_playback.eject();
    m_bridge.callMethod(ObjectName::PageTv, QStringLiteral("eject"));
    QSettings settings;
    for (const char* key : {"lastProgram", "lastEpisode", "lastFileName", "lastHash"})
        settings.setValue(QLatin1String(key), QString());
    m_bridge.setProperty(ObjectName::PageProgram, QStringLiteral("m_id"), QString());
    m_bridge.setProperty(ObjectName::Position, QStringLiteral("m_value"), 0);
}

void WatchedEpisodes::removeFile(const QString& hash, const QString& relativePath)
{
    // Canonical paths have links and ".." resolved, and are empty for what does not exist. The
    // prefix test below thus sees the real place: "../x/a.mkv" resolves outside the folder and is
    // refused. The slash added to the prefix keeps a folder "ab" from matching "abc/a.mkv".
    const QString folder = QDir(m_paths.cache + QLatin1Char('/') + hash).canonicalPath();
    const QString path = QFileInfo(folder + QLatin1Char('/') + relativePath).canonicalFilePath();
    // Only a video file inside the torrent's own folder.
    if (folder.isEmpty() || path.isEmpty() || !path.startsWith(folder + QLatin1Char('/')) || !VideoFiles::isVideo(path)) {
        qDebug() << "REFUSED: not a file of the torrent" << hash << relativePath;
        return;
    }
    QList<QFileInfo> present;
    listFiles(folder, present);
    QStringList doomed{path};
    int videos = 0;
    for (const QFileInfo& file : qAsConst(present)) {
        const QString other = file.canonicalFilePath();
        if (VideoFiles::isVideo(other))
            ++videos;
        else if (SubtitleFiles::belongsTo(other, path))
            doomed.append(other);
    }
    // The count includes the file to be deleted, so 1 means it is the last video; with 2, just
    // this one and its subtitles go.
    if (videos <= 1) {
        remove(hash);
        return;
    }
    for (const QString& file : qAsConst(doomed)) {
        if (!QFile::remove(file))
            qDebug() << "NOT REMOVED:" << file;
    }
    QStringList inTorrent;
    // Cuts the folder and its slash: with folder "/c/ab" (5 characters), "/c/ab/s/e.mkv" becomes
    // "s/e.mkv".
    for (const QString& file : qAsConst(doomed))
        inTorrent.append(file.mid(folder.size() + 1));
    m_torrent.forgetFiles(hash, inTorrent);
    m_cache.updateCacheFiles();
    qDebug().noquote() << "REMOVED FROM CACHE :" << doomed.join(QStringLiteral(", "));
}

void WatchedEpisodes::remove(const QString& hash)
{
    // Exactly one of the two removals gets true: the session's when it holds the torrent, the
    // cache's otherwise. The record is forgotten either way.
    if (m_torrent.contains(hash)) {
        m_torrent.removeByHash(hash, true);
        m_cache.removeByHash(hash, false);
    } else {
        m_cache.removeByHash(hash, true);
    }
    m_playLog.forget(hash);
}
