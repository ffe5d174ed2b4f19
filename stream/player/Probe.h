#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class MpvPlayer;
struct mpv_handle;

// Tells whether a (partial) file opens: started() once the container is read, error() when it
// cannot be. After started(), videoStream() and audioStream() say which tracks were found (-1
// when none). The player given to usePlayer() opens the file itself, paused, so that the answer
// is the very file the player goes on to play. While that player is busy with another file, or
// there is none, the probe opens it in a player core of its own without any output, which
// exists only while it is asked something: stop() releases it.
class Probe : public QObject
{
    Q_OBJECT

public:
    explicit Probe(QObject* parent = nullptr);
    ~Probe() override;

    void usePlayer(MpvPlayer* player);
    // Opens path; while an earlier open of the same path has not answered, nothing new happens.
    void play(const QString& path);
    void stop();
    // The answer is taken: a file the player opened stays open for its play(), anything of the
    // probe's own goes.
    void handOver();
    int videoStream() const { return m_video; }
    int audioStream() const { return m_audio; }
    // The player cores the probe has made of its own since the program started.
    static int ownCores();

signals:
    void started();
    void error(QString message);

private slots:
    void drainEvents();

private:
    int track(const char* property) const;
    bool create();
    void release();
    void openOwn();
    void found(int video, int audio);

    mpv_handle* m_mpv = nullptr;
    QPointer<MpvPlayer> m_player;
    // The file is open in m_player rather than in a core of the probe's.
    bool m_inPlayer = false;
    QString m_path;
    bool m_opening = false;
    int m_video = -1;
    int m_audio = -1;
};
