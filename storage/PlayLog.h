#pragma once

#include "storage/ListFile.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

struct Paths;

// What was watched: the play log (one record per episode, the newest last: programme id,
// episode, hash, date, time, position in ms, file, title and, once known, duration in ms) and
// the history record of each
// episode (history/<hash>, JSON). A new position reaches both at once, and at most a second
// after it came (a burst of seeks is written once), so a crash or a kill loses no more than the
// last report; a position that has not changed writes nothing.
class PlayLog : public QObject, public ListFile
{
    Q_OBJECT

public:
    explicit PlayLog(const Paths& paths);
    ~PlayLog() override;

    // Reads the play log of the profile's history folder.
    void open();
    // An episode begins: its record moves to the end with the time of now, or is made. Returns
    // the position to go on from, in ms ("0" for a new one, or for another file of its torrent).
    QString begin(const QString& id, const QString& episode, const QString& hash, const QString& file,
                  const QString& title);
    // Where the episode is now, and how long it is when known (the record's ninth field, which
    // older records lack); a hash without a record is ignored.
    void seek(const QString& hash, const QString& ms, const QString& duration = QString());
    // The episode's files are gone: so is its record.
    void forget(const QString& hash);
    // Writes what waits for the next write now (the play log and the position of a record).
    void flush();

    // The history record of the episode; empty when there is none.
    QJsonObject record(const QString& hash) const;
    // Sets these fields of the history record (made when missing).
    void updateRecord(const QString& hash, const QJsonObject& fields);

private:
    // The shortest time between two writes of a position.
    static constexpr int kMinGapMs = 1000;

    const Paths& m_paths;
    QTimer m_saveTimer;
    QElapsedTimer m_lastWrite;
    // The record whose position waits for the next write, and its fields.
    QString m_pendingHash;
    QJsonObject m_pendingFields;
};
