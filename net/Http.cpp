#include "net/Http.h"

#include "backend/Deployment.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

Http::Http(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &Http::timedOut);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &Http::timedOut);
}

Http::~Http()
{
    disconnect(m_manager, SIGNAL(finished(QNetworkReply*)), nullptr, nullptr);
    m_manager->deleteLater();
}

void Http::get(QString url, QString fileName, QObject* receiver, const char* finishedSlot,
               const char* readyReadSlot)
{
    if (m_reply)
        return;
    m_redirects = 0;
    m_fileName = fileName;
    m_receiver = receiver;
    m_slotFinished = finishedSlot;
    m_slotReadyRead = readyReadSlot;
    m_deadline.start(Deployment::httpDeadlineMs());
    issue(url);
}

void Http::issue(const QString& url)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setRawHeader("User-Agent", "Mozilla/5.0");
    // Redirects are ours to follow: only 301 is followed, and only a bounded number of times.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (url.startsWith(QLatin1String("https://")))
        request.setSslConfiguration(QSslConfiguration::defaultConfiguration());

    disconnect(m_manager, SIGNAL(finished(QNetworkReply*)), nullptr, nullptr);

    m_reply = m_manager->get(request);
    m_data = QString();
    connect(m_reply, &QNetworkReply::downloadProgress, this, &Http::progressed);

    if (!m_fileName.isEmpty()) {
        m_file.close();
        m_file.setFileName(m_fileName);
        m_file.remove();
        m_file.open(QIODevice::ReadWrite);
        connect(m_reply, SIGNAL(readyRead()), this, SLOT(readyRead()));
        if (m_slotReadyRead)
            connect(m_reply, SIGNAL(readyRead()), this, m_slotReadyRead);
    }

    // Connection order is call order: our own bookkeeping is done before the receiver runs.
    connect(m_manager, SIGNAL(finished(QNetworkReply*)), this, SLOT(finished(QNetworkReply*)));
    if (m_receiver && m_slotFinished)
        connect(m_manager, SIGNAL(finished(QNetworkReply*)), m_receiver, m_slotFinished);

    m_timeout.start(Deployment::httpTimeoutMs());
}

void Http::readyRead()
{
    if (!m_reply || m_fileName.isEmpty())
        return;
    for (;;) {
        const QByteArray chunk = m_reply->read(32768);
        if (chunk.isEmpty())
            break;
        if (m_file.size() + chunk.size() > m_maxFile) {
            qDebug() << "Http Error: file over" << m_maxFile << "bytes";
            m_reply->abort();
            return;
        }
        m_file.write(chunk);
    }
}

bool Http::overLimit(qint64 bytes) const
{
    return bytes > (m_fileName.isEmpty() ? m_maxMemory : m_maxFile);
}

void Http::progressed(qint64 received, qint64 total)
{
    if (!m_reply)
        return;
    // A declared length over the limit fails at once; an undeclared one when it gets there.
    if (overLimit(received) || overLimit(total)) {
        qDebug() << "Http Error: body over the size limit";
        m_reply->abort();
        return;
    }
    m_timeout.start();
}

void Http::timedOut()
{
    if (!m_reply)
        return;
    qDebug() << "Http Error: timed out";
    // abort() delivers finished() at once with OperationCanceledError: the failure path runs
    // and the receiver is notified as for any failed request.
    m_reply->abort();
}

void Http::failFile()
{
    if (m_fileName.isEmpty())
        return;
    m_file.close();
    m_file.remove();
}

void Http::finished(QNetworkReply* reply)
{
    if (reply != m_reply)
        return;
    m_timeout.stop();
    const bool redirect = reply->error() == QNetworkReply::NoError
                          && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 301;
    if (!redirect)
        m_deadline.stop();

    if (reply->error() != QNetworkReply::NoError) {
        emit networkError(reply->error());
        qDebug() << "Http Error:" << reply->errorString();
        failFile();
    } else if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 301) {
        const QString target =
            reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().toString();
        // The receiver's connection goes away while the signal is being delivered, so it is
        // not told about the 301 itself, only about the request that ends the chain.
        disconnect(m_manager, SIGNAL(finished(QNetworkReply*)), nullptr, nullptr);
        m_reply = nullptr;
        reply->deleteLater();
        if (++m_redirects > kMaxRedirects || target.isEmpty()) {
            m_deadline.stop();
            qDebug() << "Http Error: redirect loop";
            failFile();
            m_fileName.clear();
            if (m_receiver && m_slotFinished) {
                // The slot name comes in SLOT() form: a code digit, the name, the arguments.
                QByteArray name(m_slotFinished + 1);
                name.truncate(name.indexOf('('));
                QMetaObject::invokeMethod(m_receiver, name.constData(), Qt::QueuedConnection);
            }
            return;
        }
        // A 301 relative to the request is resolved against it; an absolute one stays as is.
        issue(reply->url().resolved(QUrl(target)).toString());
        qDebug() << "RD :" << target;
        return;
    } else if (!m_fileName.isEmpty()) {
        m_file.close();
        if (m_file.size() == 0)
            m_file.remove();
    } else {
        QByteArray body = reply->readAll();
        // A body that came whole in one piece is checked here: abort() from the progress
        // signal has no effect on a reply that has already finished.
        if (overLimit(body.size())) {
            qDebug() << "Http Error: body over the size limit";
            body.clear();
        }
        const int zero = body.indexOf('\0');
        if (zero >= 0)
            body.truncate(zero);
        m_data = QString::fromUtf8(body);
    }

    m_fileName.clear();
    reply->deleteLater();
    m_reply = nullptr;
}

void Http::stop()
{
    disconnect(m_manager, SIGNAL(finished(QNetworkReply*)), nullptr, nullptr);
    m_timeout.stop();
    m_deadline.stop();
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
        // A half-written target is worthless; the next request of that name starts afresh.
        failFile();
        m_fileName.clear();
    }
}
