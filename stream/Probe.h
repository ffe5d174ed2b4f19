#pragma once

#include <QObject>
#include <QString>

struct mpv_handle;

// A player without any output that only tells whether a (partial) file opens: started() once the
// container is read, error() when it cannot be. After started(), videoStream() and audioStream()
// say which tracks were found (-1 when none). Its player core exists only while it is asked
// something: stop() releases it.
class Probe : public QObject
{
    Q_OBJECT

public:
    explicit Probe(QObject* parent = nullptr);
    ~Probe() override;

    // Opens path; while an earlier open of the same path has not answered, nothing new happens.
    void play(const QString& path);
    void stop();
    int videoStream() const { return m_video; }
    int audioStream() const { return m_audio; }

signals:
    void started();
    void error(QString message);

private slots:
    void drainEvents();

private:
    int track(const char* property) const;
    bool create();
    void release();

    mpv_handle* m_mpv = nullptr;
    QString m_path;
    bool m_opening = false;
    int m_video = -1;
    int m_audio = -1;
};
