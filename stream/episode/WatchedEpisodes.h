#pragma once

#include "stream/episode/Episode.h"

#include <QString>
#include <QStringList>

class Bridge;
class Cache;
class CatalogueView;
class CommandSink;
class Monitor;
class PlayLog;
class Playback;
class Torrent;
struct Paths;

// The episodes the play log knows: a file handed to the player at its stored position, an
// episode of the history or the last one watched opened again, the one watched let go, and an
// episode deleted from the cache with its record.
class WatchedEpisodes
{
public:
    WatchedEpisodes(Torrent& torrent, Playback& playback, Monitor& monitor, PlayLog& playLog, Cache& cache,
                    CatalogueView& catalogue, const Bridge& bridge, CommandSink& sink, const Paths& paths);

    // "play|file|hash|id|episode|pause": the record begins (or resumes) and the player opens it.
    void play(const QString& file, const QString& hash, const QString& id, const QString& episode,
              const QString& pause);
    // "que|hash|pause": the episode of that record, streamed again if it is not the one streaming.
    void queue(const QString& hash, const QString& pause);
    // "last": the torrent watched when the program last ran, back in the session, not playing.
    void last();
    // "eject": the episode watched is let go and the player forgets it.
    void eject();
    // "delete|cache|hash": files, torrent and record.
    void remove(const QString& hash);
    // "delete|file|hash|path": one video file of the torrent (its path inside the torrent's
    // folder) and its subtitle files; the whole torrent when it is its last video on disk.
    void removeFile(const QString& hash, const QString& relativePath);
    // "log|seek|hash|ms[|duration]": stored, and the history row's bar follows.
    void logSeek(const QString& hash, const QString& ms, const QString& duration = QString());

private:
    // The episode as its history record knows it (title, air date, the file chosen).
    Episode recorded(const QString& hash, const QString& id, const QString& episode) const;

    Torrent& m_torrent;
    Playback& m_playback;
    Monitor& m_monitor;
    PlayLog& m_playLog;
    Cache& m_cache;
    CatalogueView& m_catalogue;
    const Bridge& m_bridge;
    CommandSink& m_sink;
    const Paths& m_paths;
};
