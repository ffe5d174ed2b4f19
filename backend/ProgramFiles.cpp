#include "backend/ProgramFiles.h"

#include "backend/BannerFetcher.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThread>

#include <atomic>
#include <memory>

ProgramFiles::ProgramFiles(QObject* parent)
    : QObject(parent)
{
}

ProgramFiles::~ProgramFiles()
{
    wait();
}

void ProgramFiles::saveAll(const QJsonArray& programs, const QString& dir)
{
    wait();
    auto count = std::make_shared<std::atomic<int>>(0);
    m_thread = QThread::create([programs, dir, count] {
        for (const QJsonValue& value : programs) {
            const QJsonObject p = value.toObject();
            const QString id = p.value(QStringLiteral("id")).toString();
            // The id becomes a file name: nothing that could leave the programme directory.
            if (BannerFetcher::safeId(id) && save(p, dir + QLatin1Char('/') + id))
                ++*count;
        }
    });
    QThread* thread = m_thread;
    m_count = count;
    // Connected before the deletion below, so this runs while the thread object still exists.
    connect(thread, &QThread::finished, this, [this, thread, count] {
        if (m_thread != thread)
            return; // already waited for
        m_thread = nullptr;
        m_written = *count;
        qDebug() << "PROGRAM FILES WRITTEN :" << m_written;
        emit saved(m_written);
    });
    // The thread object deletes itself once finished, whoever waited for it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
}

void ProgramFiles::wait()
{
    if (m_thread)
        m_thread->wait();
    m_thread = nullptr;
    if (m_count)
        m_written = *m_count;
}

bool ProgramFiles::save(const QJsonObject& program, const QString& path)
{
    const QByteArray bytes = QJsonDocument(program).toJson(QJsonDocument::Indented);
    if (QFileInfo(path).size() == bytes.size()) {
        QFile old(path);
        if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes)
            return false;
    }
    // Written beside the target and renamed over it, so a crash or a full disk leaves the old
    // record rather than a truncated one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QByteArray ProgramFiles::rows(const QJsonArray& programs)
{
    static const char* const copied[] = {"id", "title", "channel", "begin", "end", "time", "rating", "genre"};
    QJsonArray out;
    for (const QJsonValue& value : programs) {
        const QJsonObject p = value.toObject();
        QJsonObject row;
        for (const char* key : copied) {
            const QJsonValue v = p.value(QLatin1String(key));
            if (!v.isUndefined())
                row.insert(QLatin1String(key), v);
        }
        // QJsonObject keeps its keys sorted, so the last key is the newest date, as the pages'
        // own key order of the parsed object would give.
        const QJsonValue hash = p.value(QStringLiteral("hash"));
        row.insert(QStringLiteral("hasHash"), !hash.isUndefined());
        const QStringList hashKeys = hash.toObject().keys();
        row.insert(QStringLiteral("newest"), hashKeys.isEmpty() ? QString() : hashKeys.last());
        const QJsonObject episode = p.value(QStringLiteral("episode")).toObject();
        const QString lastKey = episode.isEmpty() ? QString() : episode.keys().last();
        row.insert(QStringLiteral("lastKey"), lastKey);
        row.insert(QStringLiteral("lastEpisode"), lastKey.isEmpty() ? QJsonValue(QString()) : episode.value(lastKey));
        out.append(row);
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}
