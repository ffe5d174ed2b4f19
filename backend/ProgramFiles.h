#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDate>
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
    // A saveAll() is still writing.
    bool writing() const { return !m_thread.isNull(); }
    // Files the last finished saveAll() wrote.
    int written() const { return m_written; }

    // Writes the programme as its file unless the file already holds exactly these bytes, so an
    // unchanged catalogue leaves the files (and their modification times) alone. True when the
    // file was written.
    static bool save(const QJsonObject& program, const QString& path);

    // Rows a list page is fed in one turn of the event loop.
    static constexpr int kRowsPerPart = 250;
    // Compact JSON arrays of kRowsPerPart rows (at least one array, maybe empty) with, per
    // programme, only what a list row needs and the keys the list sorts by: id, title, channel,
    // begin, end, time, rating (empty when missing), genre, lastKey (newest episode date),
    // lastEpisode (its episode text), ratingValue (the rating's leading number, when it has one),
    // genres (the genre with "/완결" for an ended programme and "/신작" for one begun less than
    // four weeks before today), and the row's place in each of the browse page's orders:
    // dateRank (newest episode first, then the later air time), ratingRank (highest rating
    // first, an unknown one as zero) and titleRank (Korean collation of the title). The synopses
    // and hashes stay in the programme files, read when a programme is opened.
    static QByteArrayList rows(const QJsonArray& programs, const QDate& today);

signals:
    void saved(int written);

private:
    QPointer<QThread> m_thread; // cleared by itself once the finished thread is deleted
    std::shared_ptr<std::atomic<int>> m_count; // files written so far by m_thread
    int m_written = 0;
};
