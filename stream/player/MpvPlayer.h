#pragma once

#include <QQuickFramebufferObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include "stream/player/MpvTracks.h"

#include <memory>

struct mpv_event_property;
struct mpv_handle;
struct mpv_render_context;

// The player's media element and video output in one Qt Quick item: libmpv decodes, and its
// render API draws into the item's framebuffer object. The interface is that of a media player:
// source, start position, play/pause/stop, seek, position, duration, state, volume, speed and
// mute; the audio and subtitle tracks, with preferred languages each new file starts with.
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
    Q_PROPERTY(qreal speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    Q_PROPERTY(QVariantList audioTracks READ audioTracks NOTIFY tracksChanged)
    Q_PROPERTY(QVariantList subtitleTracks READ subtitleTracks NOTIFY tracksChanged)
    // The track ids libmpv plays, 0 for none; written, they ask libmpv for another.
    Q_PROPERTY(int audioTrack READ audioTrack WRITE setAudioTrack NOTIFY audioTrackChanged)
    Q_PROPERTY(int subtitleTrack READ subtitleTrack WRITE setSubtitleTrack NOTIFY subtitleTrackChanged)
    // Languages as libmpv names them ("kor", "eng"), "" for libmpv's own choice; for subtitles
    // "no" means none.
    Q_PROPERTY(QString audioLanguage READ audioLanguage WRITE setAudioLanguage NOTIFY audioLanguageChanged)
    Q_PROPERTY(QString subtitleLanguage READ subtitleLanguage WRITE setSubtitleLanguage NOTIFY subtitleLanguageChanged)
    // How far down the item (0 top, 1 bottom) subtitle text may reach: the player bar covers
    // what lies below while it shows.
    Q_PROPERTY(qreal subtitleBottom READ subtitleBottom WRITE setSubtitleBottom NOTIFY subtitleBottomChanged)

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
    qreal speed() const { return m_speed; }
    void setSpeed(qreal speed);
    bool muted() const { return m_muted; }
    void setMuted(bool muted);
    QVariantList audioTracks() const { return m_tracks.audio(); }
    QVariantList subtitleTracks() const { return m_tracks.subtitles(); }
    int audioTrack() const { return m_aid; }
    void setAudioTrack(int id);
    int subtitleTrack() const { return m_sid; }
    void setSubtitleTrack(int id);
    QString audioLanguage() const { return m_alang; }
    void setAudioLanguage(const QString& lang);
    QString subtitleLanguage() const { return m_slang; }
    void setSubtitleLanguage(const QString& lang);
    qreal subtitleBottom() const { return m_subtitleBottom; }
    void setSubtitleBottom(qreal bottom);

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void seek(int ms);
    // A subtitle file beside the video, added to the track list of the file playing (or of the
    // one the source names, once loaded).
    Q_INVOKABLE void addSubtitle(const QString& path);
    // The text of the subtitle on the picture now, as the player decoded it (empty when none).
    Q_INVOKABLE QString subtitleText() const;

    // Opens path paused and unannounced, to learn whether it plays before anything is shown of
    // it: preloaded() once its container is read, preloadFailed() when it cannot be. A play()
    // of the same path takes the open file over instead of opening it again. Refused (false)
    // while a file is loaded or before there is anything to draw into.
    bool preload(const QString& path);
    // Closes a preloaded file that no play() has taken over.
    void dropPreload();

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
    void speedChanged();
    void mutedChanged();
    void tracksChanged();
    void audioTrackChanged();
    void subtitleTrackChanged();
    void audioLanguageChanged();
    void subtitleLanguageChanged();
    void subtitleBottomChanged();
    void playing();
    void paused();
    void stopped();
    void seekFinished();
    void endOfMedia();
    void error(QString message);
    // Track ids of the preloaded file, -1 for none.
    void preloaded(const QString& path, int video, int audio);
    // The preloaded file cannot be played, or another load took its place (message empty).
    void preloadFailed(const QString& path, const QString& message);

private slots:
    void drainEvents();
    void renderContextReady();
    void frameDone();
    void redrawn();

private:
    friend class MpvRenderer;
    struct Link;
    void load();
    void loadFile(const QString& path, bool paused, int startMs);
    void adoptPreload();
    // A new start told to the window: the start position, with open the file's state (it is
    // open already), no seek, no frame yet.
    void announceStart(bool open);
    void observeProperties();
    void reply(quint64 id, int error, const mpv_event_property* property);
    void setState(bool loaded, bool isPaused);
    void setSeeking(bool seeking);
    // The picture stands for want of data: paused for the cache, or a seek that has not landed
    // after a moment (mpv does not pause for the cache while it seeks).
    void updateBuffering();
    void setTrack(const char* property, int id);
    void applySubtitleBottom();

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
    qreal m_speed = 1;
    bool m_muted = false;
    MpvTracks m_tracks;
    int m_aid = 0;
    int m_sid = 0;
    QString m_alang;
    QString m_slang;
    qreal m_subtitleBottom = 1;
    QStringList m_subtitleFiles;
    QString m_subtitleSource;
    // Opening: loadfile sent; Open: loaded and paused, waiting for play(); Claimed: play() came
    // while it was still opening, and takes it over once loaded.
    enum class Preload { None, Opening, Open, Claimed };
    Preload m_preload = Preload::None;
    // A file opening unannounced, not yet the user's.
    bool preloading() const { return m_preload == Preload::Opening || m_preload == Preload::Open; }
    QString m_preloadPath;
    bool m_preloadFrame = false;
    // A restart landed while no picture was counted: the next redraw is its picture.
    bool m_pictureOnRedraw = false;
    bool m_holdPosition = false;
    // The preloaded file's tracks, as the player's replies bring them.
    static constexpr int kUnknownTrack = -2;
    QString m_answerPath;
    int m_answerVideo = kUnknownTrack;
    int m_answerAudio = kUnknownTrack;
};
