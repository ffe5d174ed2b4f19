#include "net/Http.h"

#include "deployment/Deployment.h"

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

bool Http::fetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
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
    m_succeeded = false;
    ++m_serial;
    m_deadline.start(Deployment::httpDeadlineMs());
    issue(url);
}

void Http::issue(const QString& url)
{
    const QUrl target(url, QUrl::TolerantMode);
    m_data = QString();
    m_body.clear();
    m_overLimit = false;
    // A file:, data: or any other address would be read by Qt from this machine (a local file
    // run as a script, a FIFO that never ends); this client fetches from servers only.
    if (!fetchable(target)) {
        failNow("not an http or https address");
        return;
    }

    QNetworkRequest request(target);
    request.setRawHeader("User-Agent", "Mozilla/5.0");
    // Redirects are ours to follow: only 301 is followed, and only a bounded number of times.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (target.scheme().toLower() == QLatin1String("https"))
        request.setSslConfiguration(QSslConfiguration::defaultConfiguration());

    disconnect(m_manager, SIGNAL(finished(QNetworkReply*)), nullptr, nullptr);

    m_reply = m_manager->get(request);
    // Qt's network thread stops reading the socket once this much waits unread, and we read as
    // it arrives: a body larger than the cap never sits in memory, whatever the server sends.
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &Http::progressed);
    connect(m_reply, SIGNAL(readyRead()), this, SLOT(readyRead()));

    if (!m_fileName.isEmpty()) {
        m_file.close();
        m_file.setFileName(m_fileName);
        m_file.remove();
        m_file.open(QIODevice::ReadWrite);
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
    if (!m_reply)
        return;
    const bool toFile = !m_fileName.isEmpty();
    const qint64 limit = toFile ? m_maxFile : m_maxMemory;
    for (;;) {
        const QByteArray chunk = m_reply->read(32768);
        if (chunk.isEmpty())
            break;
        const qint64 have = toFile ? m_file.size() : m_body.size();
        if (have + chunk.size() > limit) {
            qDebug() << "Http Error: body over" << limit << "bytes";
            m_overLimit = true;
            // Delivers finished() at once: the request fails like any failed request.
            m_reply->abort();
            return;
        }
        if (toFile)
            m_file.write(chunk);
        else
            m_body.append(chunk);
    }
    m_timeout.start();
}

bool Http::overLimit(qint64 bytes) const
{
    return bytes > (m_fileName.isEmpty() ? m_maxMemory : m_maxFile);
}

void Http::progressed(qint64 received, qint64 total)
{
    if (!m_reply)
        return;
    // A declared length over the limit fails at once, before its body is read.
    if (overLimit(received) || overLimit(total)) {
        qDebug() << "Http Error: body over the size limit";
        m_overLimit = true;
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

void Http::failNow(const char* why)
{
    m_timeout.stop();
    m_deadline.stop();
    qDebug() << "Http Error:" << why;
    failFile();
    m_fileName.clear();
    m_body.clear();
    m_data = QString();
    m_succeeded = false;
    // Told on the next turn of the event loop, and only if the request is still the current
    // one then: a stop() or another get() in between means nobody waits for this ending, and a
    // late call would read as the end of the request that came after.
    const quint64 serial = m_serial;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (serial != m_serial)
                return;
            if (m_receiver && m_slotFinished) {
                // The slot name comes in SLOT() form: a code digit, the name, the arguments.
                QByteArray name(m_slotFinished + 1);
                name.truncate(name.indexOf('('));
                QMetaObject::invokeMethod(m_receiver, name.constData(), Qt::DirectConnection);
            }
            emit completed();
        },
        Qt::QueuedConnection);
}

void Http::finished(QNetworkReply* reply)
{
    if (reply != m_reply)
        return;
    m_timeout.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool redirect = reply->error() == QNetworkReply::NoError
                          && (status == 301
                              || (m_followAny && (status == 302 || status == 303 || status == 307 || status == 308)));
    if (!redirect)
        m_deadline.stop();

    if (reply->error() != QNetworkReply::NoError) {
        emit networkError(reply->error());
        qDebug() << "Http Error:" << reply->errorString();
        failFile();
        m_body.clear();
    } else if (redirect) {
        const QString target =
            reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().toString();
        // A 301 relative to the request is resolved against it; an absolute one stays as is.
        const QUrl next = reply->url().resolved(QUrl(target));
        // The receiver's connection goes away while the signal is being delivered, so it is
        // not told about the 301 itself, only about the request that ends the chain.
        disconnect(m_manager, SIGNAL(finished(QNetworkReply*)), nullptr, nullptr);
        m_reply = nullptr;
        reply->deleteLater();
        if (++m_redirects > kMaxRedirects || target.isEmpty()) {
            failNow("redirect loop");
            return;
        }
        if (!fetchable(next)) {
            qDebug() << "RD REFUSED:" << next.scheme();
            failNow("redirect to an address that is not http or https");
            return;
        }
        qDebug() << "RD :" << target;
        issue(next.toString());
        return;
    } else if (!m_fileName.isEmpty()) {
        readyRead(); // what is left in the reply's buffer
        m_file.close();
        if (m_overLimit) {
            failFile();
        } else if (m_file.size() == 0) {
            m_file.remove();
        } else {
            m_succeeded = status >= 200 && status < 300;
        }
    } else {
        const QByteArray rest = reply->readAll(); // at most the read buffer's worth
        // A body that came whole in one piece is checked here: abort() from the progress
        // signal has no effect on a reply that has already finished.
        if (m_overLimit || overLimit(m_body.size() + rest.size())) {
            qDebug() << "Http Error: body over the size limit";
            m_body.clear();
        } else {
            m_body += rest;
            m_succeeded = status >= 200 && status < 300;
        }
        QByteArray text = m_body;
        const int zero = text.indexOf('\0');
        if (zero >= 0)
            text.truncate(zero);
        m_data = QString::fromUtf8(text);
    }

    m_fileName.clear();
    reply->deleteLater();
    m_reply = nullptr;
    QMetaObject::invokeMethod(this, &Http::completed, Qt::QueuedConnection);
}

void Http::stop()
{
    ++m_serial;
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
