#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>

namespace libtorrent {
class session;
}

// A seeding BitTorrent session on 127.0.0.1 that meets its leechers without any public
// network: it keeps connecting its torrents to the listen ports it is told about. Used by the
// tests, the local publisher and the benchmarks.
class Seeder : public QObject
{
    Q_OBJECT

public:
    // uploadRate in bytes per second, 0 for none; it applies to loopback peers too.
    // With a dhtRouter (HOST:PORT), the session is also a DHT node bootstrapped from it.
    explicit Seeder(int uploadRate = 0, const QString& dhtRouter = QString(), QObject* parent = nullptr,
                    const QString& listen = QStringLiteral("127.0.0.1:0"));
    ~Seeder() override;

    // Creates a v1 torrent of the file or directory at path with the given piece size, seeds it
    // from where it lies and returns its info-hash (40 lower-case hex digits). The .torrent
    // bytes go to torrentFile when given.
    // alignFiles: every file starts on a piece of its own (pad files between them), so no piece
    // holds bytes of two files.
    QString seed(const QString& path, int pieceSize, QByteArray* torrentFile = nullptr, bool alignFiles = false);
    // A seed that serves bad data: the torrent made of path as seed() makes it, seeded from the
    // same names under dataDir, whose bytes differ. This session stops checking what it reads,
    // so it serves them; a leecher's every piece fails its hash check.
    QString seedCorrupt(const QString& path, int pieceSize, const QString& dataDir);
    void unseed(const QString& hash);
    // Announces the seeded torrent to the DHT now.
    void announceToDht(const QString& hash);

    // Connects every seeded torrent to host:port now and every second from now on.
    void connectTo(int port, const QString& host = QStringLiteral("127.0.0.1"));
    void setUploadRate(int bytesPerSecond);
    // No connection to or from this address from now on: those it has are closed.
    void refuse(const QString& address);
    int port() const;
    // Bytes uploaded so far over all torrents.
    qint64 uploaded() const;

    // The body of a tracker's announce reply that hands out one IPv4 peer, host:port (compact,
    // BEP 23); no peers when host is not IPv4 or port is not set.
    static QByteArray trackerReply(const QString& host, int port);
    // The same with every IPv4 peer of the list.
    static QByteArray trackerReply(const QList<QPair<QString, int>>& peers);

    // Writes size bytes of reproducible pseudo-random content.
    static bool makeFile(const QString& path, qint64 size, quint32 seed = 1);

private:
    void connectAll();
    QString seedFrom(const QString& path, int pieceSize, const QString& dataDir, QByteArray* torrentFile, bool alignFiles);

    std::unique_ptr<libtorrent::session> m_session;
    QSet<QPair<QString, int>> m_peers;
    QTimer m_timer;
};
