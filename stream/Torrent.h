#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace libtorrent {
class session;
struct torrent_handle;
struct alert;
} // namespace libtorrent
namespace lt = libtorrent;

// The one BitTorrent session and the life of its torrents. Torrents are named by info-hash
// (40 hex digits). Library types appear only here and in the rest of stream/.
class Torrent : public QObject
{
    Q_OBJECT

public:
    Torrent();
    ~Torrent() override;

    void initialize();
    void loadState();
    void saveState();

    // 0: failed; 1: already in the session, or added without resume data; 2: added with it.
    int addByHash(QString hash, QString savePath);
    lt::torrent_handle findByHash(QString hash);
    // Whether the session has a torrent of this hash.
    bool contains(QString hash);
    bool isComplete(QString hash);
    int findLargest(const lt::torrent_handle& handle);
    void removeByHash(QString hash, bool deleteFiles);
    void startMonitor();
    // Asks for the resume data of one torrent (written when the alert arrives).
    void saveResume(const lt::torrent_handle& handle);

    // The port the session actually listens on (0 before it does).
    int listenPort() const;

    std::unique_ptr<lt::session> session;
    QString programHash;
    QString upgradeHash;
    QString streamHash;
    QString pendingHash;
    qint32 lookupCount = 0;
    QTimer dhtCheckTimer;

public slots:
    void processAlerts();
    void checkDhtOutgoing();

private:
    void drainResumeData();
    void writeResume(lt::alert* a);
    QString statePath() const;
    QString resumePath(const QString& hash) const;
    int m_outstandingResume = 0;
    QString m_resumeDir;
};
