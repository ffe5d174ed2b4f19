#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

#include <QThread>

// The catalogue as the program keeps it: one file per programme, and the short rows the list
// pages show.
class ProgramFiles : public QObject
{
    Q_OBJECT

public:
    explicit ProgramFiles(QObject* parent = nullptr);
    ~ProgramFiles() override;

    // Writes the file of every programme with a safe id into dir on a thread of its own: a
    // durable write takes milliseconds per file, thousands of them would freeze the window. A
    // write still running is finished first.
    void saveAll(const QJsonArray& programs, const QString& dir);
    // Returns once the files of the last saveAll() are on disk.
    void wait();
    // Files the last finished saveAll() wrote.
    int written() const { return m_written; }

    // Writes the programme as its file unless the file already holds exactly these bytes, so an
    // unchanged catalogue leaves the files (and their modification times) alone. True when the
    // file was written.
    static bool save(const QJsonObject& program, const QString& path);

    // Compact JSON array with, per programme, only what a list row needs and the keys the list
    // sorts by: id, title, channel, begin, end, time, rating, genre, hasHash, newest (newest
    // hash date), lastKey (newest episode date) and lastEpisode (its episode text). The synopses
    // and hashes stay in the programme files, read when a programme is opened.
    static QByteArray rows(const QJsonArray& programs);

signals:
    void saved(int written);

private:
    QPointer<QThread> m_thread; // cleared by itself once the finished thread is deleted
    std::shared_ptr<std::atomic<int>> m_count; // files written so far by m_thread
    int m_written = 0;
};
