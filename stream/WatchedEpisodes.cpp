/*
 * Carries out the play, queue, resume, eject and delete requests for watched episodes by
 * coordinating the play log, the torrent session, the monitor and the interface. Queueing sends a
 * play command line through the sink and then makes sure the torrent is in the session and
 * monitored. Playing opens the log record first, because the player needs the position it returns.
 * Ejecting blanks the same settings that last() reads, so nothing is brought back afterwards.
 */
#include "stream/WatchedEpisodes.h"

#include "bridge/Bridge.h"
#include "bridge/CatalogueView.h"
#include "bridge/CommandSink.h"
#include "bridge/ObjectNames.h"
#include "bridge/Paths.h"
#include "storage/FileUtil.h"
#include "storage/PlayLog.h"
#include "stream/Cache.h"
#include "stream/EpisodeNeighbours.h"
#include "stream/Monitor.h"
#include "stream/Playback.h"
#include "stream/Torrent.h"

#include <QDebug>
#include <QFileInfo>
#include <QSettings>

// Everything is held by reference and must outlive this object.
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
    // A missing file ends the request before any record is begun.
    if (!QFileInfo::exists(file))
        return;
    // The hash names the history record's file.
    if (!isHash(hash)) {
        qDebug() << "REFUSED: not a hash";
        return;
    }
    // An episode from outside the catalogue is named as the monitor made it out.
    QString title = m_catalogue.program(id).value(QStringLiteral("title")).toString();
    // The monitor's title is borrowed only when it is on this very hash; otherwise it would label
    // the record with another episode's name.
    if (title.isEmpty() && m_monitor.hash == hash)
        title = m_monitor.title;
    const QString position = m_playLog.begin(id, episode, hash, file, title);
    // The neighbours are set before playback is asked for, so the player has them when the video
    // opens.
    m_bridge.callMethod(ObjectName::Player, QStringLiteral("setNeighbours"),
                        EpisodeNeighbours::of(m_catalogue.program(id), episode));
    // The player receives a single string of six tab-separated fields, so their order here is part
    // of the contract with its playVideo.
    m_bridge.callMethod(ObjectName::Player, QStringLiteral("playVideo"),
                        QStringList{file, hash, id, episode, pause, position}.join(QLatin1Char('\t')));
}

void WatchedEpisodes::logSeek(const QString& hash, const QString& ms, const QString& duration)
{
    // An omitted duration goes to both the log and the history row as an empty string.
    m_playLog.seek(hash, ms, duration);
    m_bridge.callMethod(ObjectName::PageHistory, QStringLiteral("setSeek"), hash, ms, duration);
}

void WatchedEpisodes::queue(const QString& hash, const QString& pause)
{
    const QJsonObject r = m_playLog.record(hash);
    const QString recordHash = r.value(QStringLiteral("hash")).toString();
    // From here on the record's own hash is used, not the argument; a field absent from the record
    // reads as an empty string.
    if (!isHash(recordHash))
        return;
    const QString id = r.value(QStringLiteral("id")).toString();
    const QString episode = r.value(QStringLiteral("episode")).toString();
    // The fields after "play" follow the parameter order of play().
    m_sink.command(QStringLiteral("play|") + r.value(QStringLiteral("filePath")).toString() + QLatin1Char('|')
                   + recordHash + QLatin1Char('|') + id + QLatin1Char('|') + episode + QLatin1Char('|') + pause);
    // Lower case matters twice: for the comparisons below and for the folder name under the cache.
    const QString h = recordHash.toLower();
    // An episode stopped (ejected) keeps its torrent but not its monitor: a file still
    // downloading is only read through the monitor's piece-aware reader.
    if (h != m_playback.streamHash() || !m_monitor.watching(h)) {
        // Another episode's torrent leaves the session but keeps its files. When the same hash is
        // streaming and only the monitor has stopped, the torrent stays and addByHash() finds it
        // already there.
        if (m_playback.streamHash() != h)
            m_torrent.removeByHash(m_playback.streamHash(), false);
        m_torrent.addByHash(h, m_paths.cache + QLatin1Char('/') + h, m_catalogue.isPublished(h, id));
        m_monitor.start(h, id, episode, true);
    }
    m_bridge.setProperty(ObjectName::MainTab, QStringLiteral("m_currentIndex"), 0);
}

void WatchedEpisodes::last()
{
    QSettings settings;
    const QString hash = settings.value(QStringLiteral("lastHash")).toString().toLower();
    // Nothing to do when that episode is already monitored, or when the stored value cannot be a
    // 40-digit hash, as after eject().
    if (hash == m_monitor.hash || hash.size() != 40)
        return;
    const QString id = settings.value(QStringLiteral("lastProgram")).toString();
    m_torrent.addByHash(hash, m_paths.cache + QLatin1Char('/') + hash, m_catalogue.isPublished(hash, id));
    // The last argument is false here and true in queue(), which also starts playback.
    m_monitor.start(hash, id, settings.value(QStringLiteral("lastEpisode")).toString(), false);
}

void WatchedEpisodes::eject()
{
    // The torrent itself is not removed here, so its session entry outlives the eject.
    m_monitor.stop();
    m_bridge.callMethod(ObjectName::PageTv, QStringLiteral("eject"));
    QSettings settings;
    // The keys stay but hold empty strings; last() then reads a hash of length 0 and returns.
    for (const char* key : {"lastProgram", "lastEpisode", "lastFileName", "lastHash"})
        settings.setValue(QLatin1String(key), QString());
    m_bridge.setProperty(ObjectName::PageProgram, QStringLiteral("m_id"), QString());
    m_bridge.setProperty(ObjectName::Player, QStringLiteral("m_id"), QString());
    m_bridge.setProperty(ObjectName::Position, QStringLiteral("m_value"), 0);
    m_bridge.setProperty(ObjectName::Position, QStringLiteral("m_value2"), 0);
    m_bridge.setProperty(ObjectName::Position, QStringLiteral("m_ranges"), QVariantList());
}

void WatchedEpisodes::remove(const QString& hash)
{
    // The two branches pass opposite flags: a torrent in the session has its files deleted through
    // the session, and otherwise the cache is told to do it.
    if (m_torrent.contains(hash)) {
        m_torrent.removeByHash(hash, true);
        m_cache.removeByHash(hash, false);
    } else {
        m_cache.removeByHash(hash, true);
    }
    // The record goes in both cases, even when the session never had the torrent.
    m_playLog.forget(hash);
}
