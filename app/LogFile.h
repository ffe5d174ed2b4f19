#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

// The diagnostic log in the data folder: every message the program writes, one timestamped line
// each, into a file that is renamed aside at a small size (name.1, name.2, ...; the oldest
// dropped), so a user can attach it to a report without it growing without bound.
class LogFile
{
public:
    explicit LogFile(const QString& path, qint64 maxBytes = kDefaultMaxBytes, int keep = kDefaultKeep);
    ~LogFile();

    static constexpr qint64 kDefaultMaxBytes = 1024 * 1024;
    static constexpr int kDefaultKeep = 3;

    QString path() const { return m_path; }
    // Appends one line with its time and kind; safe from any thread.
    void write(QtMsgType type, const QString& message);

    // Sends every Qt message to log (nullptr: to nowhere) and, with echo, to stderr as well.
    static void install(LogFile* log, bool echo);

private:
    void rotate();
    bool openFile();

    const QString m_path;
    const qint64 m_maxBytes;
    const int m_keep;
    QFile m_file;
    QMutex m_mutex;
};
