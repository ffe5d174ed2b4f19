#pragma once

#include "stream/episode/Episode.h"
#include "stream/player/Probe.h"

#include <QBitArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <memory>

class Bridge;
class Cache;
class NowPlaying;
class CatalogueView;
class CommandSink;
class Playback;
class PlayLog;
class Torrent;
struct Paths;

// Decides when an episode that is still downloading can be played: the probe opens the partial
// file through the piece-aware reader, which fetches exactly what the container needs first, and
// as soon as it has found the tracks the file goes to the player. Meanwhile it shows progress
// and speed, the parts of the file that are on disk, and keeps the history record up to date.
class Monitor : public QObject
{
    Q_OBJECT

public:
    Monitor(Torrent& torrent, Playback& playback, Cache& cache, PlayLog& playLog, const Bridge& bridge,
            CommandSink& sink, const Paths& paths, CatalogueView& catalogue);
    ~Monitor() override;

    // Watches the episode Playback streams, from its start: its file chosen (the one the episode
    // names, else the one its history record names, else the first of a season or the largest
    // video), probed, and handed to the player.
    void start(bool autoPlay);
    void stop();
    // Another video file of the torrent streaming takes the place of the one playing.
    void switchFile(int fileIndex);
    // Started on this torrent and not stopped since.
    bool watching(const QString& torrent) const;
    // What the TV page shows of the episode: the engine's NowPlaying when there is a window.
    NowPlaying& view() const { return *m_view; }
    // The episode's file on disk, while watched.
    QString filePath() const;

    // Window sizes for a piece length and piece count: head and tail pieces, and the deadline.
    static int headPiecesFor(qint64 pieceLength, int pieceCount);
    static int tailPiecesFor(qint64 pieceLength, int pieceCount);
    static int deadlineFor(qint64 pieceLength);
    // The parts of a file (offset and size inside the torrent's data) whose pieces are all
    // there, as fractions [from, to) of the file, in file order.
    static QList<QPair<double, double>> presentRanges(const QBitArray& have, qint64 pieceLength,
                                                      qint64 offset, qint64 size);

    // Where the watch is: the probe reading the head, the probe reading the tail, the tracks
    // found, the file with the player.
    enum class State { Idle, Opening, OpeningTail, Approved, Playing };
    Q_ENUM(State)
    State state() const { return m_state; }

    QTimer checkTimer;
    // While the player plays: tells the TV page when a read has been waiting for a piece long
    // enough to be seen (a seek into data not there yet, or a slow swarm).
    QTimer waitTimer;
    Probe probe;
    qint64 pieceLength = 0;
    qint32 headPieces = 0;
    qint32 tailPieces = 0;
    qint32 pieceCount = 0;
    // The pieces the file streaming spans.
    qint32 firstPiece = 0;
    qint32 lastPiece = 0;
    // The pieces that were present when the probe had found the tracks (for tests and figures).
    QBitArray presentAtPlay;

signals:
    // The statistics line of an episode handed to the player.
    void played(const QString& line);
    // The state changed (for the tests and the figures that follow it).
    void stateChanged(Monitor::State state);

public slots:
    void checkTorrent();
    void started();
    void error(QString message);

private:
    Torrent& m_torrent;
    Playback& m_playback;
    Cache& m_cache;
    PlayLog& m_playLog;
    const Bridge& m_bridge;
    CommandSink& m_sink;
    const Paths& m_paths;
    CatalogueView& m_catalogue;
    NowPlaying* m_view = nullptr;
    std::unique_ptr<NowPlaying> m_ownView;
    struct Private;
    std::unique_ptr<Private> d;
    State m_state = State::Idle;
    qint32 ticks = 0;
    qint32 deadlineMs = 0;
    bool autoPlay = false;
    QList<qint32> piecePercent;

    const Episode& episode() const;
    void setState(State state);
    bool prepare();
    void fillMap();
    void showWait();
    int countPresent(int from, int to) const;
    int waitPercent() const;
    void refresh();
    void handOver();
    // The figures of the status update go to the view.
    void showDownload();
    // The subtitle files beside the video that are complete go to the player, once each.
    void sendSubtitles();
    void restorePriorities();
    QBitArray presentPieces() const;
    void saveRecord(bool progressOnly);
    // The file asked for when it is one of the torrent's videos, else the record's, else the
    // one VideoFiles::choose picks; -1 when the torrent has no video. The view gets the list
    // when there is a choice.
    int chooseFile(int asked);
    // Only the file streaming and its subtitle files are wanted: the others stay off the disk.
    void wantOnlyThisFile(int fileIndex);
    // Title, episode and air date of the episode (see Monitor.cpp).
    Episode identify(Episode known, const QString& fileName) const;
};
