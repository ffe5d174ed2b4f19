#include "backend/ProgramFiles.h"

#include "backend/BannerFetcher.h"

#include <QCollator>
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
    // Each programme's place in the browse page's three orders, so that the page lists them by
    // rank instead of sorting thousands of rows with a script comparison on the window's thread:
    // by update (the newest episode's date, then the air time, both descending), by rating
    // (highest first, an unknown rating as zero) and by title (Korean collation).
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const auto ratingOf = [](const QString& rating) {
        const QRegularExpressionMatch m = number.match(rating);
        return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
    };
    const auto lastKeyOf = [](const QJsonObject& p) {
        const QJsonObject episode = p.value(QStringLiteral("episode")).toObject();
        return episode.isEmpty() ? QString() : episode.keys().last();
    };
    const int count = programs.size();
    const auto n = static_cast<size_t>(count);
    std::vector<QString> lastKeys(n), times(n), titles(n);
    std::vector<double> ratings(n);
    for (int i = 0; i < count; ++i) {
        const QJsonObject p = programs.at(i).toObject();
        lastKeys[size_t(i)] = lastKeyOf(p);
        times[size_t(i)] = p.value(QStringLiteral("time")).toString();
        titles[size_t(i)] = p.value(QStringLiteral("title")).toString();
        ratings[size_t(i)] = ratingOf(p.value(QStringLiteral("rating")).toString());
    }
    const auto ranked = [count](auto before) {
        std::vector<int> order(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            order[size_t(i)] = i;
        std::stable_sort(order.begin(), order.end(), before);
        std::vector<int> rank(static_cast<size_t>(count));
        for (int r = 0; r < count; ++r)
            rank[size_t(order[size_t(r)])] = r;
        return rank;
    };
    const std::vector<int> dateRank = ranked([&](int a, int b) {
        if (lastKeys[size_t(a)] != lastKeys[size_t(b)])
            return lastKeys[size_t(a)] > lastKeys[size_t(b)];
        return times[size_t(a)] > times[size_t(b)];
    });
    const std::vector<int> ratingRank = ranked([&](int a, int b) { return ratings[size_t(a)] > ratings[size_t(b)]; });
    QCollator collator{QLocale(QLocale::Korean, QLocale::SouthKorea)};
    collator.setNumericMode(true);
    const std::vector<int> titleRank = ranked([&](int a, int b) {
        return collator.compare(titles[size_t(a)], titles[size_t(b)]) < 0;
    });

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
        const QJsonObject episode = p.value(QStringLiteral("episode")).toObject();
        const QString& lastKey = lastKeys[size_t(i)];
        row.insert(QStringLiteral("lastKey"), lastKey);
        row.insert(QStringLiteral("lastEpisode"), lastKey.isEmpty() ? QJsonValue(QString()) : episode.value(lastKey));

        // What the browse page would otherwise work out per programme on the window's thread.
        // An unknown rating stays empty: the pages show it as "-", and sort it as zero.
        const QString rating = p.value(QStringLiteral("rating")).toString();
        row.insert(QStringLiteral("rating"), rating);
        // As parseFloat: the leading number, NaN when there is none.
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
        row.insert(QStringLiteral("dateRank"), dateRank[size_t(i)]);
        row.insert(QStringLiteral("ratingRank"), ratingRank[size_t(i)]);
        row.insert(QStringLiteral("titleRank"), titleRank[size_t(i)]);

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
