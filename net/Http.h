#pragma once

#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;

// The one asynchronous GET client of the program (scripts, result pages, banners), used as a base
// class or as a member: at most one request at a time, its body kept in m_data and body() (an
// in-memory request) or streamed into a file. The derived object names one of its own slots, in
// SLOT() form, as the completion callback; the slot reads m_data. Other users take completed().
// Whatever the server does, a request ends: bytes are taken from the reply as they arrive, so
// neither Qt's buffers nor ours hold more than the cap, an announced length over the cap fails
// at once, and silence (inactivity) and a trickle (the overall deadline) end it too. Only http
// and https are fetched, redirects included.
class Http : public QObject
{
    Q_OBJECT

public:
    explicit Http(QObject* parent = nullptr);
    ~Http() override;

    void get(QString url, QString fileName, QObject* receiver, const char* finishedSlot,
             const char* readyReadSlot = nullptr);
    void stop();
    bool isBusy() const { return m_reply != nullptr; }

    // Consecutive 301 responses followed before the request is given up as failed.
    static constexpr int kMaxRedirects = 10;
    // Largest body kept in memory (scripts, pages, search results) and largest file written
    // (banners): far above anything real. A request over either fails like any failed request.
    static constexpr qint64 kMaxMemoryBytes = 16 * 1024 * 1024;
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    // What Qt may hold of a reply before we take it: reading stops at this much unread.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    void setLimits(qint64 memoryBytes, qint64 fileBytes)
    {
        m_maxMemory = memoryBytes;
        m_maxFile = fileBytes;
    }
    // Follow 302, 303, 307 and 308 as well as 301 (image hosts move files with any of them);
    // scripts and pages take only 301, and a 302's body is their answer.
    void setFollowAnyRedirect(bool on) { m_followAny = on; }

    // The raw body of the last in-memory request (empty when it failed) and whether that request
    // ended with a body and no error.
    const QByteArray& body() const { return m_body; }
    // The last in-memory body as text, as m_data holds it for a derived object.
    QString text() const { return m_data; }
    bool succeeded() const { return m_succeeded; }
    // Only these schemes are fetched, as a request or as a redirect's target.
    static bool fetchable(const QUrl& url);

signals:
    void networkError(QNetworkReply::NetworkError error);
    // Every request that is not stopped ends with this, once, after the receiver's slot has
    // been called: queued, so a handler may start the next request of this object.
    void completed();

public slots:
    void readyRead();
    void finished(QNetworkReply* reply);

private slots:
    void timedOut();
    void progressed(qint64 received, qint64 total);

protected:
    QNetworkAccessManager* m_manager;
    QNetworkReply* m_reply = nullptr;
    QString m_data;
    QFile m_file;
    QString m_fileName;
    QPointer<QObject> m_receiver;
    const char* m_slotFinished = nullptr;
    const char* m_slotReadyRead = nullptr;

private:
    void issue(const QString& url);
    void failFile();
    // Ends the request as failed without a reply to finish: the receiver is told, queued.
    void failNow(const char* why);

    bool overLimit(qint64 bytes) const;

    QTimer m_timeout;
    // Started once per get(): each byte restarts m_timeout, so a trickle needs this bound too.
    QTimer m_deadline;
    int m_redirects = 0;
    // Counts get() and stop() calls: a failure told later is dropped once this has moved on.
    quint64 m_serial = 0;
    QByteArray m_body;
    bool m_succeeded = false;
    bool m_overLimit = false;
    bool m_followAny = false;
    qint64 m_maxMemory = kMaxMemoryBytes;
    qint64 m_maxFile = kMaxFileBytes;
};
