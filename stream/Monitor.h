#pragma once

#include "stream/Probe.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace libtorrent {
struct torrent_handle;
struct torrent_status;
class torrent_info;
} // namespace libtorrent
namespace lt = libtorrent;

// Decides when an episode that is still downloading can be played: fetches the first pieces
// first, shows the buffering percentage, probes the partial file and hands it to the player;
// meanwhile it shows download progress and speed and keeps the history record up to date.
class Monitor : public QObject
{
    Q_OBJECT

public:
    Monitor();
    ~Monitor() override;

    void start(QString hash, QString programId, QString episode, bool autoPlay);
    void stop();
    bool prepare();
    QString getStatus();
    void fillMap();

    // Window sizes for a piece length and piece count: head and tail pieces, and the deadline.
    static int headPiecesFor(qint64 pieceLength, int pieceCount);
    static int tailPiecesFor(qint64 pieceLength, int pieceCount);
    static int deadlineFor(qint64 pieceLength);
    static QString statusText(qint64 done, qint64 wanted, qint64 rate);

    QString hash;
    QString programId;
    QString episode;
    QString filePath;
    QString title;
    QString state;
    QTimer checkTimer;
    qint32 ticks = 0;
    qint32 deadlineMs = 0;
    bool autoPlay = false;
    Probe probe;
    QList<qint32> piecePercent;
    std::unique_ptr<lt::torrent_handle> handle;
    std::shared_ptr<const lt::torrent_info> torrentInfo;
    std::unique_ptr<lt::torrent_status> status;
    qint64 pieceLength = 0;
    qint32 headPieces = 0;
    qint32 tailPieces = 0;
    qint32 pieceCount = 0;

public slots:
    void checkTorrent();
    void started();
    void error(QString message);

private:
    int countHead();
    int countTail();
    double progress() const;
    void saveRecord(bool progressOnly);
};
