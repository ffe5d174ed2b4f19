#include "backend/BannerFetcher.h"

#include "net/Http.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

BannerFetcher::BannerFetcher(QObject* parent)
    : QObject(parent)
{
    // One write at a time is plenty for banners of a few kilobytes.
    m_writer.setMaxThreadCount(1);
    for (int i = 0; i < kParallel; ++i) {
        Http* worker = new Http(this);
        worker->setLimits(kMaxBannerBytes, kMaxBannerBytes);
        worker->setFollowAnyRedirect(true);
        // Queued already: the next banner may start on the same client from here.
        connect(worker, &Http::completed, this, [this, worker] { finished(worker); });
        m_workers.append(worker);
    }
}

void BannerFetcher::setMaxBytes(qint64 bytes)
{
    for (Http* worker : qAsConst(m_workers))
        worker->setLimits(bytes, bytes);
}

bool BannerFetcher::safeId(const QString& id)
{
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..")
           && !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\'));
}

void BannerFetcher::fetchMissing(const QJsonArray& programs, const QString& dir)
{
    // A newer catalogue replaces the rest of a walk still going; what it found stays known.
    m_scan = programs;
    m_scanAt = 0;
    m_scanDir = dir;
    checkSome();
}

void BannerFetcher::checkSome()
{
    m_checkPlanned = false;
    for (int n = 0; n < kChecksPerTurn && m_scanAt < m_scan.size(); ++n, ++m_scanAt) {
        const QJsonObject p = m_scan.at(m_scanAt).toObject();
        const QString id = p.value(QStringLiteral("id")).toString();
        const QString url = p.value(QStringLiteral("banner")).toString();
        if (!safeId(id) || url.isEmpty() || m_known.contains(id))
            continue;
        m_known.insert(id);
        m_unchecked.append({id, url, m_scanDir + QLatin1Char('/') + id});
    }
    if (m_scanAt >= m_scan.size()) {
        m_scan = QJsonArray();
        m_scanAt = 0;
    }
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
    if ((!m_unchecked.isEmpty() || m_scanAt < m_scan.size()) && !m_checkPlanned) {
        m_checkPlanned = true;
        QTimer::singleShot(1, this, &BannerFetcher::checkSome);
    }
    if (pending() == 0)
        emit idle();
}

void BannerFetcher::stop()
{
    m_scan = QJsonArray();
    m_scanAt = 0;
    m_unchecked.clear();
    m_queue.clear();
    m_running.clear();
    m_known.clear();
    for (Http* worker : qAsConst(m_workers))
        worker->stop();
}

void BannerFetcher::startNext()
{
    for (Http* worker : qAsConst(m_workers)) {
        if (m_queue.isEmpty())
            break;
        // A worker still busy, or told of a request stopped meanwhile, is not free yet.
        if (m_running.contains(worker) || worker->isBusy())
            continue;
        const Job job = m_queue.takeFirst();
        m_running.insert(worker, job);
        worker->get(job.url, QString(), nullptr, nullptr);
    }
}

void BannerFetcher::finished(Http* worker)
{
    // A completion of a request stopped meanwhile, or of one whose successor already runs.
    if (worker->isBusy() || !m_running.contains(worker)) {
        startNext();
        return;
    }
    const Job job = m_running.take(worker);
    const QByteArray body = worker->succeeded() ? worker->body() : QByteArray();
    if (body.isEmpty()) {
        done(job, false, QStringLiteral("no picture from ") + job.url);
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

