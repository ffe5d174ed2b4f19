#pragma once

#include <QObject>
#include <QString>

#include <memory>

struct Paths;

// The one BitTorrent session and the life of its torrents. Torrents are named by info-hash
// (40 hex digits); what happens to each is told by a signal that names it. The library stays
// behind this interface: the rest of stream/ reaches the session and the handles through
// TorrentHandles.
class Torrent : public QObject
{
    Q_OBJECT

public:
    explicit Torrent(const Paths& paths);
    ~Torrent() override;

    void initialize();
    void loadState();
    void saveState();

    // 0: failed; 1: already in the session, or added without resume data; 2: added with it.
    // A torrent the data server published itself (the catalogue, an upgrade, a catalogue
    // episode) is announced to the deployment's trackers too; any other is not, so the data
    // server never learns what else the user watches.
    // held: an episode's torrent, none of whose files is fetched until the monitor has chosen
    // the one that plays (by default the library would fetch them all, in order, as soon as it
    // knows them: an archive before the episode).
    int addByHash(QString hash, QString savePath, bool published = false, bool held = false);
    // Whether the session has a torrent of this hash.
    bool contains(QString hash);
    // Every file wanted is whole (files at priority 0 aside).
    bool isComplete(QString hash);
    void removeByHash(QString hash, bool deleteFiles);
    // Files of the torrent were deleted from under it: they are not fetched again, and what the
    // library holds as present is checked anew against the disk.
    // paths: inside the torrent, as it names its files.
    void forgetFiles(const QString& hash, const QStringList& paths);

    // Whether the session exists (after initialize()).
    bool isRunning() const;
    // The port the session actually listens on (0 before it does).
    int listenPort() const;
    // The last piece checked of this torrent failed its hash check (see corruptData).
    bool receivingCorrupt(const QString& hash) const;

    QString programHash;
    QString upgradeHash;

signals:
    // Its metadata is in (or its resume data was refused and it starts over).
    void metadataIn(const QString& hash);
    // Every wanted piece is on disk.
    void finished(const QString& hash);
    void removed(const QString& hash);
    void peerConnected(const QString& hash, const QString& endpoint);
    void peerDisconnected(const QString& hash, const QString& endpoint);
    // The DHT was asked for its peers.
    void dhtLookup(const QString& hash);
    // The torrent stopped on a disk error that did not go away (a full or read-only disk).
    // message: a text key of the window's (or the system's words); folder: where the file that
    // could not be written or read lies. Told again while the fault lasts.
    void diskError(const QString& hash, const QString& message, const QString& folder);
    // A torrent stopped by a disk error runs again (space freed, the folder writable again).
    void diskRecovered(const QString& hash);
    // A piece received failed its hash check: its senders are dropped and more peers are looked
    // for. Told again with each failed piece until one passes.
    void corruptData(const QString& hash);
    // A piece passed its check after data had come corrupt.
    void corruptDataOver(const QString& hash);

public slots:
    void processAlerts();
    void retryStalled();

private:
    friend class TorrentHandles;
    struct Private;
    std::unique_ptr<Private> d;

    void drainResumeData();
    void writeResume(void* alert);
    void updateTick();
    QString statePath() const;
    QString resumePath(const QString& hash) const;
    int m_outstandingResume = 0;
    QString m_resumeDir;
    const Paths& m_paths;
};
