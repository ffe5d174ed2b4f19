#pragma once

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

class Http;

// Downloads programme banners in the background, a few at a time, after the pages have been
// fed, through the program's HTTP client with a small size cap: a host that answers with an
// endless body, a huge one or a trickle costs only that picture. Each banner is written whole (a
// reader never sees half a picture) and announced by id as it lands; a failed one leaves no file
// and is asked for again at the next fetchMissing().
class BannerFetcher : public QObject
{
    Q_OBJECT

public:
    // Requests in flight at most: enough to hide the latency of a small file, few enough not to
    // compete with the catalogue and the swarm for the connection.
    static constexpr int kParallel = 4;
    // Far above a programme's banner (tens of kilobytes), far below what would hurt.
    static constexpr qint64 kMaxBannerBytes = 4 * 1024 * 1024;

    explicit BannerFetcher(QObject* parent = nullptr);

    // Queues every programme of the catalogue that names a banner and has none in dir yet (an
    // empty file counts as none). Programmes already queued or in flight are not queued twice.
    void fetchMissing(const QJsonArray& programs, const QString& dir);
    void stop();

    int pending() const
    {
        return int(m_scan.size()) - m_scanAt + m_unchecked.size() + m_queue.size() + m_running.size() + m_writing;
    }
    // The cap of a banner's body; tests lower it.
    void setMaxBytes(qint64 bytes);
    int landedCount() const { return m_landed; }
    int failedCount() const { return m_failed; }

    // An id the programme directory can hold as a file name.
    static bool safeId(const QString& id);

signals:
    void landed(const QString& id);
    void failed(const QString& id);
    void idle();

private:
    struct Job {
        QString id;
        QString url;
        QString path;
    };

    // Looks for the banners of a few hundred queued programmes on disk, and again in the next
    // turn of the event loop while any are left: a look per file, thousands at once, would hold
    // the window.
    void checkSome();
    void startNext();
    void finished(Http* worker);
    void done(const Job& job, bool ok, const QString& error);

    // One client per request in flight; a worker is free when it has no job in m_running.
    QList<Http*> m_workers;
    static constexpr int kChecksPerTurn = 250;
    // The catalogue being walked for banners, a slice per turn: at tens of thousands of
    // programmes one walk would hold the window for a tenth of a second and more.
    QJsonArray m_scan;
    int m_scanAt = 0;
    QString m_scanDir;
    QList<Job> m_unchecked; // not yet looked for on disk
    bool m_checkPlanned = false;
    QList<Job> m_queue;
    QHash<Http*, Job> m_running;
    QSet<QString> m_known;
    int m_landed = 0;
    int m_failed = 0;
    int m_writing = 0; // banners downloaded and not yet on disk
    // Last, so that it is destroyed (waiting for the writes still running) first, while the
    // object their results are posted to still exists.
    QThreadPool m_writer;
};
