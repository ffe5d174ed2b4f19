/*
 * Keeps the list of watched episodes and merges fields into the JSON record of a hash. begin() and
 * forget() save the list at once, while seek() changes it in memory and parks the record's fields
 * until flush() writes both. open() has to come first: it sets the path and the capacity, and with
 * the initial capacity of 0 save() would drop every entry.
 */
#include "storage/PlayLog.h"

#include "bridge/Paths.h"
#include "storage/FileUtil.h"

#include <QDateTime>
#include <QFileInfo>

PlayLog::PlayLog(const Paths& paths)
    : m_paths(paths)
{
    m_saveTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, &PlayLog::flush);
}

PlayLog::~PlayLog()
{
    // An active timer means a reported position is not on disk yet.
    if (m_saveTimer.isActive())
        flush();
}

void PlayLog::flush()
{
    m_saveTimer.stop();
    m_lastWrite.start();
    save();
    if (!m_pendingHash.isEmpty())
        updateRecord(m_pendingHash, m_pendingFields);
    m_pendingHash.clear();
    m_pendingFields = QJsonObject();
}

void PlayLog::open()
{
    init(m_paths.history + QStringLiteral("/play.log"), 1000);
    load();
}

QString PlayLog::begin(const QString& id, const QString& episode, const QString& hash, const QString& file,
                       const QString& title)
{
    QString position = QStringLiteral("0");
    const QStringList now = QDateTime::currentDateTime().toString(Qt::ISODate).split(QLatin1Char('T'));
    const QString date = QString(now.value(0)).replace(QLatin1Char('-'), QLatin1Char('.'));
    // Column -1 leaves the second comparison out, so the hash alone decides.
    const int i = find(2, hash, -1, QString());
    if (i >= 0 && m_entries.at(i).size() >= 8) {
        QStringList entry = m_entries.takeAt(i);
        entry[3] = date;
        entry[4] = now.value(1);
        // The position is the file's: another file of the same torrent starts from its beginning.
        if (QFileInfo(entry.at(6)).fileName() == QFileInfo(file).fileName())
            position = entry.at(5);
        else
            entry[5] = position;
        entry[6] = file;
        // Appending makes it the newest; save() drops from the front once there are more than
        // 1000.
        m_entries.append(entry);
    } else {
        m_entries.append({id, episode, hash, date, now.value(1), QStringLiteral("0"), file, title});
    }
    save();
    return position;
}

void PlayLog::seek(const QString& hash, const QString& ms, const QString& duration)
{
    const int i = find(2, hash, -1, QString());
    if (i < 0 || m_entries.at(i).size() < 8)
        return;
    QStringList& entry = m_entries[i];
    const bool withDuration = duration.toLongLong() > 0;
    // An unchanged position still goes on when it brings a new duration.
    if (entry.at(5) == ms && (!withDuration || entry.value(8) == duration))
        return;
    entry[5] = ms;
    // Another episode's position waiting to be written goes first.
    if (!m_pendingHash.isEmpty() && m_pendingHash != entry.at(2))
        flush();
    m_pendingHash = entry.at(2);
    m_pendingFields.insert(QStringLiteral("seek"), ms.toDouble());
    if (withDuration) {
        // At least eight fields are certain here, so the append lands at index 8.
        if (entry.size() < 9)
            entry.append(duration);
        else
            entry[8] = duration;
        m_pendingFields.insert(QStringLiteral("duration"), duration.toDouble());
    }
    // The play log, which the next start resumes from, and the record together, in step.
    const qint64 since = m_lastWrite.isValid() ? m_lastWrite.elapsed() : kMinGapMs;
    // Before the first write the gap counts as over. A report 300 ms after the last write arms the
    // timer for 700 ms; later ones for the same hash meanwhile only replace the waiting values.
    if (since >= kMinGapMs)
        flush();
    else if (!m_saveTimer.isActive())
        m_saveTimer.start(int(kMinGapMs - since));
}

void PlayLog::forget(const QString& hash)
{
    const int i = find(2, hash, -1, QString());
    if (i >= 0 && m_entries.at(i).size() >= 8) {
        m_entries.removeAt(i);
        save();
    }
}

QJsonObject PlayLog::record(const QString& hash) const
{
    return isHash(hash) ? loadJson(m_paths.history + QLatin1Char('/') + hash) : QJsonObject();
}

void PlayLog::updateRecord(const QString& hash, const QJsonObject& fields)
{
    // The hash names the record's file.
    if (!isHash(hash))
        return;
    const QString path = m_paths.history + QLatin1Char('/') + hash;
    // Merged into what is there, so fields not named in this call survive; a missing file loads as
    // an empty object.
    QJsonObject record = loadJson(path);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        record.insert(it.key(), it.value());
    saveJson(record, path);
}
