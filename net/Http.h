#pragma once

#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;

// Asynchronous GET client used as a base class: at most one request at a time, its body kept
// in m_data (in-memory request) or streamed into a file. The derived object names one of its
// own slots, in SLOT() form, as the completion callback; the slot reads m_data.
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
    void setLimits(qint64 memoryBytes, qint64 fileBytes)
    {
        m_maxMemory = memoryBytes;
        m_maxFile = fileBytes;
    }

signals:
    void networkError(QNetworkReply::NetworkError error);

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

    bool overLimit(qint64 bytes) const;

    QTimer m_timeout;
    // Started once per get(): each byte restarts m_timeout, so a trickle needs this bound too.
    QTimer m_deadline;
    int m_redirects = 0;
    qint64 m_maxMemory = kMaxMemoryBytes;
    qint64 m_maxFile = kMaxFileBytes;
};
