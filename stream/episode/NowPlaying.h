#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What the TV page shows of the episode being watched, for QML to bind to: who it is, how much
// of it is on disk and how fast the rest comes, which parts are there, what the player waits for
// and why, and the other video files of its torrent. The stream monitor feeds it from the
// library's status updates; nothing in the window is written by name.
class NowPlaying : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString hash READ hash NOTIFY identityChanged)
    Q_PROPERTY(QString programId READ programId NOTIFY identityChanged)
    Q_PROPERTY(QString episode READ episode NOTIFY identityChanged)
    Q_PROPERTY(QString title READ title NOTIFY identityChanged)
    Q_PROPERTY(QString airDate READ airDate NOTIFY identityChanged)
    // "런닝맨 687회 (26.12.13)": whatever of the three is known.
    Q_PROPERTY(QString titleLine READ titleLine NOTIFY identityChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY identityChanged)
    Q_PROPERTY(QString filePath READ filePath NOTIFY identityChanged)
    // "done/size MB    rate kB/s" (only the rate until the file's size is known).
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY downloadChanged)
    Q_PROPERTY(qint64 bytesOnDisk READ bytesOnDisk NOTIFY downloadChanged)
    Q_PROPERTY(qint64 size READ size NOTIFY downloadChanged)
    Q_PROPERTY(qint64 rate READ rate NOTIFY downloadChanged)
    Q_PROPERTY(int peers READ peers NOTIFY downloadChanged)
    // The torrent's progress, 0 to 1.
    Q_PROPERTY(double progress READ progress NOTIFY downloadChanged)
    // The parts of the file on disk, as [from, to) fractions of it, in file order.
    Q_PROPERTY(QVariantList ranges READ ranges NOTIFY downloadChanged)
    // Percent of the piece a read of the file has been waiting for long enough to be seen; -1
    // while nothing waits.
    Q_PROPERTY(int waitPercent READ waitPercent NOTIFY waitPercentChanged)
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    // A notice about the episode that holds while its cause does ("_DiskError" and the like:
    // a text of the translator when it begins with '_'); empty when there is none.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeDetail READ noticeDetail NOTIFY noticeChanged)
    // The folder a disk fault is in, when the notice is one.
    Q_PROPERTY(QString noticeFolder READ noticeFolder NOTIFY noticeChanged)
    // The torrent's video files when there is a choice (labels, their indexes in the torrent,
    // and the row playing), else empty.
    Q_PROPERTY(QStringList files READ files NOTIFY filesChanged)
    Q_PROPERTY(QVariantList fileIndexes READ fileIndexes NOTIFY filesChanged)
    Q_PROPERTY(int fileRow READ fileRow NOTIFY filesChanged)

public:
    // Where the episode is on its way to the picture.
    enum Stage {
        Idle,
        // The probe reads what the container needs first.
        Opening,
        // The container wants its end first (an index or cues there).
        OpeningTail,
        // Handed to the player.
        Playing
    };
    Q_ENUM(Stage)

    explicit NowPlaying(QObject* parent = nullptr);

    // The QML singleton NowPlaying of Zebo.Media; the stream monitor feeds the engine's instance.
    static void registerType();

    QString hash() const { return m_hash; }
    QString programId() const { return m_programId; }
    QString episode() const { return m_episode; }
    QString title() const { return m_title; }
    QString airDate() const { return m_airDate; }
    QString titleLine() const;
    QString fileName() const;
    QString filePath() const { return m_filePath; }
    QString statusLine() const;
    qint64 bytesOnDisk() const { return m_bytesOnDisk; }
    qint64 size() const { return m_size; }
    qint64 rate() const { return m_rate; }
    int peers() const { return m_peers; }
    double progress() const { return m_progress; }
    QVariantList ranges() const { return m_ranges; }
    int waitPercent() const { return m_waitPercent; }
    Stage stage() const { return m_stage; }
    QString notice() const { return m_notice; }
    QString noticeDetail() const { return m_noticeDetail; }
    QString noticeFolder() const { return m_noticeFolder; }
    QStringList files() const { return m_files; }
    QVariantList fileIndexes() const { return m_fileIndexes; }
    int fileRow() const { return m_fileRow; }

    void setIdentity(const QString& hash, const QString& programId, const QString& episode, const QString& title,
                     const QString& airDate, const QString& filePath);
    void setDownload(qint64 bytesOnDisk, qint64 size, qint64 rate, int peers, double progress,
                     const QVariantList& ranges);
    void setWaitPercent(int percent);
    void setStage(Stage stage);
    void setNotice(const QString& notice, const QString& detail = QString(), const QString& folder = QString());
    void setFiles(const QStringList& files, const QVariantList& indexes, int row);
    // Nothing is watched any more.
    void clear();

    // The status line's text for these figures.
    static QString statusText(qint64 done, qint64 size, qint64 rate);

signals:
    void identityChanged();
    void downloadChanged();
    void waitPercentChanged();
    void stageChanged();
    void noticeChanged();
    void filesChanged();

private:
    QString m_hash;
    QString m_programId;
    QString m_episode;
    QString m_title;
    QString m_airDate;
    QString m_filePath;
    qint64 m_bytesOnDisk = 0;
    qint64 m_size = 0;
    qint64 m_rate = 0;
    int m_peers = 0;
    double m_progress = 0;
    QVariantList m_ranges;
    int m_waitPercent = -1;
    Stage m_stage = Idle;
    QString m_notice;
    QString m_noticeDetail;
    QString m_noticeFolder;
    QStringList m_files;
    QVariantList m_fileIndexes;
    int m_fileRow = -1;
};
