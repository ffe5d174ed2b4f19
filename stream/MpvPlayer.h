#pragma once

#include <QQuickFramebufferObject>
#include <QString>
#include <QTimer>

#include <memory>

struct mpv_handle;
struct mpv_render_context;

// The player's media element and video output in one Qt Quick item: libmpv decodes, and its
// render API draws into the item's framebuffer object. The interface is that of a media player:
// source, start position, play/pause/stop, seek, position, duration, state, volume.
// A file is loaded only once the render context exists.
class MpvPlayer : public QQuickFramebufferObject
{
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int startPosition READ startPosition WRITE setStartPosition NOTIFY startPositionChanged)
    Q_PROPERTY(int position READ position NOTIFY positionChanged)
    Q_PROPERTY(int duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(int playbackState READ playbackState NOTIFY playbackStateChanged)
    Q_PROPERTY(qreal volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool fastSeek READ fastSeek WRITE setFastSeek NOTIFY fastSeekChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(int bufferingPercent READ bufferingPercent NOTIFY bufferingPercentChanged)
    Q_PROPERTY(bool startPaused READ startPaused WRITE setStartPaused NOTIFY startPausedChanged)
    Q_PROPERTY(int framesRendered READ framesRendered NOTIFY framesRenderedChanged)

public:
    enum State { StoppedState = 0, PlayingState = 1, PausedState = 2 };
    Q_ENUM(State)

    explicit MpvPlayer(QQuickItem* parent = nullptr);
    ~MpvPlayer() override;

    static void registerType();

    Renderer* createRenderer() const override;

    QString source() const { return m_source; }
    void setSource(const QString& source);
    int startPosition() const { return m_startPosition; }
    void setStartPosition(int ms);
    int position() const { return m_position; }
    int duration() const { return m_duration; }
    int playbackState() const;
    qreal volume() const { return m_volume; }
    void setVolume(qreal volume);
    bool fastSeek() const { return m_fastSeek; }
    void setFastSeek(bool fast);
    bool buffering() const { return m_buffering; }
    int bufferingPercent() const { return m_bufferingPercent; }
    bool startPaused() const { return m_startPaused; }
    void setStartPaused(bool paused);
    int framesRendered() const { return m_frames; }

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void seek(int ms);

signals:
    void sourceChanged();
    void startPositionChanged();
    void positionChanged();
    void durationChanged();
    void playbackStateChanged();
    void volumeChanged();
    void fastSeekChanged();
    void bufferingChanged();
    void bufferingPercentChanged();
    void startPausedChanged();
    void framesRenderedChanged();
    void playing();
    void paused();
    void stopped();
    void seekFinished();
    void endOfMedia();
    void error(QString message);

private slots:
    void drainEvents();
    void renderContextReady();
    void frameDone();

private:
    friend class MpvRenderer;
    struct Link;
    void load();
    void setState(bool loaded, bool isPaused);
    void setSeeking(bool seeking);
    // The picture stands for want of data: paused for the cache, or a seek that has not landed
    // after a moment (mpv does not pause for the cache while it seeks).
    void updateBuffering();

    mpv_handle* m_mpv = nullptr;
    std::shared_ptr<Link> m_link;
    QString m_source;
    int m_startPosition = 0;
    int m_position = 0;
    int m_duration = 0;
    qreal m_volume = 1;
    bool m_fastSeek = true;
    bool m_buffering = false;
    bool m_pausedForCache = false;
    bool m_seekStalled = false;
    QTimer m_seekTimer;
    int m_bufferingPercent = 0;
    bool m_startPaused = false;
    bool m_loaded = false;
    bool m_paused = false;
    bool m_seeking = false;
    bool m_renderReady = false;
    bool m_pendingLoad = false;
    bool m_awaitingStart = false;
    int m_frames = 0;
};
