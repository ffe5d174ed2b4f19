#include "backend/BannerFetcher.h"

#include "backend/Deployment.h"
#include "net/Http.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

BannerFetcher::BannerFetcher(QObject* parent)
    : QObject(parent)
{
    // One write at a time is plenty for banners of a few kilobytes.
    m_writer.setMaxThreadCount(1);
    connect(&m_manager, &QNetworkAccessManager::finished, this, &BannerFetcher::finished);
}

bool BannerFetcher::safeId(const QString& id)
{
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..")
           && !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\'));
}

void BannerFetcher::fetchMissing(const QJsonArray& programs, const QString& dir)
{
    for (const QJsonValue& value : programs) {
        const QJsonObject p = value.toObject();
        const QString id = p.value(QStringLiteral("id")).toString();
        const QString url = p.value(QStringLiteral("banner")).toString();
        if (!safeId(id) || url.isEmpty() || m_known.contains(id))
            continue;
        m_known.insert(id);
        m_unchecked.append({id, url, dir + QLatin1Char('/') + id});
    }
    checkSome();
}

void BannerFetcher::checkSome()
{
    m_checkPlanned = false;
    for (int n = 0; n < kChecksPerTurn && !m_unchecked.isEmpty(); ++n) {
        const Job job = m_unchecked.takeFirst();
        const QFileInfo info(job.path);
        if (info.exists() && info.size() > 0) {
            m_known.remove(job.id);
            continue;
        }
        if (info.exists())
            QFile::remove(job.path);
        m_queue.append(job);
    }
    startNext();
    if (!m_unchecked.isEmpty() && !m_checkPlanned) {
        m_checkPlanned = true;
        QTimer::singleShot(1, this, &BannerFetcher::checkSome);
    }
    if (pending() == 0)
        emit idle();
}

void BannerFetcher::stop()
{
    m_unchecked.clear();
    m_queue.clear();
    const QList<QNetworkReply*> replies = m_running.keys();
    m_running.clear();
    m_known.clear();
    for (QNetworkReply* reply : replies) {
        reply->abort();
        reply->deleteLater();
    }
}

void BannerFetcher::startNext()
{
    while (m_running.size() < kParallel && !m_queue.isEmpty()) {
        const Job job = m_queue.takeFirst();
        QNetworkRequest request(QUrl(job.url, QUrl::TolerantMode));
        request.setRawHeader("User-Agent", "Mozilla/5.0");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(Http::kMaxRedirects);
        request.setTransferTimeout(Deployment::httpTimeoutMs());
        m_running.insert(m_manager.get(request), job);
    }
}

void BannerFetcher::finished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (!m_running.contains(reply))
        return; // stopped meanwhile
    const Job job = m_running.take(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->error() == QNetworkReply::NoError && status == 200 ? reply->readAll()
                                                                                      : QByteArray();
    if (body.isEmpty()) {
        done(job, false, reply->errorString());
    } else {
        // Written whole and renamed into place (a reader never sees half a picture), on the
        // writer's thread: the durable write waits for the disk, which the programme files of a
        // new catalogue keep busy, and on the window's thread that wait is a frozen frame.
        ++m_writing;
        m_writer.start([this, job, body] {
            QSaveFile file(job.path);
            const bool ok = file.open(QIODevice::WriteOnly) && file.write(body) == body.size() && file.commit();
            const QString error = ok ? QString() : file.errorString();
            // The pool is waited for before this object goes, so the call can still be posted.
            QMetaObject::invokeMethod(this, [this, job, ok, error] {
                --m_writing;
                done(job, ok, error);
            }, Qt::QueuedConnection);
        });
    }
    startNext();
}

void BannerFetcher::done(const Job& job, bool ok, const QString& error)
{
    m_known.remove(job.id);
    if (ok) {
        ++m_landed;
        emit landed(job.id);
    } else {
        ++m_failed;
        qDebug().noquote() << "BANNER FAILED :" << job.id << error;
        emit failed(job.id);
    }
    if (pending() == 0)
        emit idle();
}

