#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

// The diagnostic log in the data folder: every message the program writes, one timestamped line
// each, into a file that is renamed aside at a small size (name.1, name.2, ...; the oldest
// dropped), so a user can attach it to a report without it growing without bound.
//
// A run starts with a header line (versions, platform). Rotation never separates a run from its
// header: a file the run outgrows starts again with the header marked as continued, and however
// much one run writes, the file that holds its first lines is kept; the middle goes instead.
class LogFile
{
public:
    explicit LogFile(const QString& path, qint64 maxBytes = kDefaultMaxBytes, int keep = kDefaultKeep);
    ~LogFile();

    static constexpr qint64 kDefaultMaxBytes = 1024 * 1024;
    static constexpr int kDefaultKeep = 3;
    // A longer message is cut to this many bytes: one runaway message must not fill the log.
    static constexpr int kMaxLineBytes = 4096;

    QString path() const { return m_path; }
    // Begins this run's lines: a file more than half full is renamed aside first, so the header
    // is the first line of a file with room for the run's start-up.
    void startRun(const QString& header);
    // Appends one line with its time and kind; safe from any thread.
    void write(QtMsgType type, const QString& message);

    // Sends every Qt message to log (nullptr: to nowhere) and, with echo, to stderr as well.
    static void install(LogFile* log, bool echo);

private:
    void append(QtMsgType type, const QString& message);
    void rotate(bool keepRunStart);
    bool openFile();

    const QString m_path;
    const qint64 m_maxBytes;
    const int m_keep;
    QFile m_file;
    QMutex m_mutex;
    QString m_header;
    int m_rotations = 0;
};
