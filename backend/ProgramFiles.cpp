#include "backend/ProgramFiles.h"

#include "backend/BannerFetcher.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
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

QByteArrayList ProgramFiles::rows(const QJsonArray& programs, const QDate& today)
{
    static const char* const copied[] = {"id", "title", "channel", "begin", "end", "time", "rating", "genre"};
    // Each programme's place in the browse page's default order (with a hash first, then the
    // newest hash date, then the air time, all descending), so that the page lists them by it
    // instead of sorting thousands of rows with a script comparison.
    struct Key {
        bool hasHash;
        QString newest;
        QString time;
        int index;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(programs.size()));
    for (int i = 0; i < programs.size(); ++i) {
        const QJsonObject p = programs.at(i).toObject();
        const QJsonValue hash = p.value(QStringLiteral("hash"));
        const QStringList dates = hash.toObject().keys();
        keys.push_back({!hash.isUndefined(), dates.isEmpty() ? QString() : dates.last(),
                        p.value(QStringLiteral("time")).toString(), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.hasHash != b.hasHash)
            return a.hasHash;
        if (!a.hasHash)
            return false;
        if (a.newest != b.newest)
            return a.newest > b.newest;
        return a.time > b.time;
    });
    std::vector<int> rank(keys.size());
    for (size_t r = 0; r < keys.size(); ++r)
        rank[size_t(keys[r].index)] = int(r);

    QByteArrayList parts;
    QJsonArray out;
    for (int i = 0; i < programs.size(); ++i) {
        const QJsonObject p = programs.at(i).toObject();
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

        // What the browse page would otherwise work out per programme on the window's thread.
        // An unknown rating stays empty: the pages show it as "-", and sort it as zero.
        const QString rating = p.value(QStringLiteral("rating")).toString();
        row.insert(QStringLiteral("rating"), rating);
        // As parseFloat: the leading number, NaN when there is none.
        static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
        const QRegularExpressionMatch m = number.match(rating);
        if (m.hasMatch()) // else the page's own parseFloat gives its NaN
            row.insert(QStringLiteral("ratingValue"), m.captured(0).trimmed().toDouble());
        QString genres = p.value(QStringLiteral("genre")).toString();
        if (!p.value(QStringLiteral("end")).toString().isEmpty())
            genres += QStringLiteral("/완결");
        const QStringList begin = p.value(QStringLiteral("begin")).toString().split(QLatin1Char('-'));
        const QDate began = begin.size() == 3 ? QDate(begin.at(0).toInt(), begin.at(1).toInt(), begin.at(2).toInt()) : QDate();
        if (began.isValid() && began.daysTo(today) < 4 * 7)
            genres += QStringLiteral("/신작");
        row.insert(QStringLiteral("genres"), genres);
        row.insert(QStringLiteral("dateRank"), rank[size_t(i)]);

        out.append(row);
        if (out.size() == kRowsPerPart) {
            parts << QJsonDocument(out).toJson(QJsonDocument::Compact);
            out = QJsonArray();
        }
    }
    if (!out.isEmpty() || parts.isEmpty())
        parts << QJsonDocument(out).toJson(QJsonDocument::Compact);
    return parts;
}
