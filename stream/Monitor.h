#pragma once

#include "stream/Probe.h"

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

    // fileIndex: the video file of the torrent to play; -1 for the one its history record names,
    // or else the largest.
    void start(QString hash, QString programId, QString episode, bool autoPlay, int fileIndex = -1);
    void stop();
    // Another video file of the torrent streaming takes the place of the one playing.
    void switchFile(int fileIndex);
    // Started on this torrent and not stopped since.
    bool watching(const QString& torrent) const { return checkTimer.isActive() && hash == torrent; }
    bool prepare();
    QString getStatus();
    void fillMap();
    void showWait();

    // Window sizes for a piece length and piece count: head and tail pieces, and the deadline.
    static int headPiecesFor(qint64 pieceLength, int pieceCount);
    static int tailPiecesFor(qint64 pieceLength, int pieceCount);
    static int deadlineFor(qint64 pieceLength);
    // "done/wanted MB    rate kB/s"; only the rate while wanted is not known (zero).
    static QString statusText(qint64 done, qint64 wanted, qint64 rate);
    // The parts of a file (offset and size inside the torrent's data) whose pieces are all
    // there, as fractions [from, to) of the file, in file order.
    static QList<QPair<double, double>> presentRanges(const QBitArray& have, qint64 pieceLength,
                                                      qint64 offset, qint64 size);

    QString hash;
    QString programId;
    QString episode;
    QString filePath;
    // The index in the torrent of the file streaming.
    int fileIndex = -1;
    QString title;
    // The air date ("yyyy.MM.dd") when known.
    QString airDate;
    QString state;
    QTimer checkTimer;
    // While the player plays: tells the TV page when a read has been waiting for a piece long
    // enough to be seen (a seek into data not there yet, or a slow swarm).
    QTimer waitTimer;
    qint32 shownWait = -1;
    qint32 ticks = 0;
    qint32 deadlineMs = 0;
    bool autoPlay = false;
    Probe probe;
    QList<qint32> piecePercent;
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
    struct Private;
    std::unique_ptr<Private> d;

    int countPresent(int from, int to) const;
    int waitPercent() const;
    double progress() const;
    void refresh();
    void handOver();
    // The subtitle files beside the video that are complete go to the player, once each.
    void sendSubtitles();
    void restorePriorities();
    void showRanges();
    QBitArray presentPieces() const;
    void saveRecord(bool progressOnly);
    // The file asked for when it is one of the torrent's videos, else the record's, else the
    // largest; the player bar gets the list when there is a choice.
    int chooseFile(int asked);
    // Only the file streaming and its subtitle files are wanted: the others stay off the disk.
    void wantOnlyThisFile();
    // Title, episode and air date of the episode (see Monitor.cpp).
    void identify(const QString& fileName);
};
