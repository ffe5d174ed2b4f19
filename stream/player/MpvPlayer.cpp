#include "stream/player/MpvPlayer.h"

#include "app/MemoryTuning.h"

#include "stream/player/MpvLog.h"
#include "stream/player/MpvScripts.h"
#include "stream/torrent/PieceReader.h"

#include <QDebug>
#include <QtMath>
#include <QMutex>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQuickWindow>
#include <QtQml>

#include <mpv/client.h>
#include <mpv/render_gl.h>

namespace {

// mpv property names, and the ids under which they are observed.
const char* const kTimePos = "time-pos";
const char* const kDuration = "duration";
const char* const kPause = "pause";
const char* const kPausedForCache = "paused-for-cache";
const char* const kCacheBufferingState = "cache-buffering-state";
const char* const kTrackList = "track-list";
const char* const kAid = "aid";
const char* const kSid = "sid";
const char* const kSpeed = "speed";
const char* const kMute = "mute";
const char* const kVolume = "volume";
const char* const kSubPos = "sub-pos";
enum Observed : uint64_t {
    ObsTimePos = 1, ObsDuration, ObsPause, ObsPausedForCache, ObsCacheBuffering, ObsTrackList, ObsAid, ObsSid,
    ObsSpeed, ObsMute
};
// Properties read once. Never synchronously on the GUI thread: while a file opens the core may
// wait for the render thread, which waits for the GUI thread's sync.
enum Reply : uint64_t { ReplyVideoTrack = 100, ReplyAudioTrack, ReplyFirstPicture, ReplyHeldPosition };

// A track property as mpv reports it: a number, or "no" / "auto" / unset for none.
int trackId(const mpv_event_property* property)
{
    if (property->format != MPV_FORMAT_STRING)
        return 0;
    return QByteArray(*static_cast<char**>(property->data)).toInt();
}

// A language code goes into loadfile's option list, where a comma or an equals sign would start
// another option.
QByteArray languageOption(const QString& lang)
{
    QByteArray clean;
    for (const QChar c : lang)
        if (c.isLetterOrNumber() || c == QLatin1Char('-'))
            clean += c.toLatin1();
    return clean;
}

void* procAddress(void*, const char* name)
{
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void*>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

void command(mpv_handle* mpv, std::initializer_list<QByteArray> args)
{
    std::vector<const char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(a.constData());
    argv.push_back(nullptr);
    mpv_command_async(mpv, 0, argv.data());
}

} // namespace

// The renderer and the render context's update callback run on other threads and may outlive
// the item by a frame: Qt deletes the renderer at the next sync after the item, and mpv may call
// back until its render context is freed. They reach the item only through this, which forgets
// it when the item goes.
struct MpvPlayer::Link
{
    QMutex lock;
    MpvPlayer* item;

    explicit Link(MpvPlayer* player)
        : item(player)
    {
    }
    void post(const char* method)
    {
        QMutexLocker locker(&lock);
        if (item)
            QMetaObject::invokeMethod(item, method, Qt::QueuedConnection);
    }
    void forget()
    {
        QMutexLocker locker(&lock);
        item = nullptr;
    }
};

// Lives on the scene graph's render thread with the OpenGL context current. It keeps a client
// handle of its own on the player's core, so the core outlives the render context whatever
// order Qt destroys the item and its renderer in.
class MpvRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit MpvRenderer(MpvPlayer* item)
        : m_link(item->m_link)
        , m_client(mpv_create_client(item->m_mpv, "render"))
    {
    }
    ~MpvRenderer() override
    {
        if (m_context)
            mpv_render_context_free(m_context);
        if (m_client)
            mpv_destroy(m_client);
    }

    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override
    {
        if (!m_context && m_client) {
            mpv_opengl_init_params gl{&procAddress, nullptr};
            int advanced = 1;
            mpv_render_param params[]{{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
                                      {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                      {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                                      {MPV_RENDER_PARAM_INVALID, nullptr}};
            if (mpv_render_context_create(&m_context, m_client, params) >= 0) {
                // The link outlives the context: this renderer holds it until after the free.
                mpv_render_context_set_update_callback(m_context, [](void* link) {
                    static_cast<MpvPlayer::Link*>(link)->post("update");
                }, m_link.get());
                m_link->post("renderContextReady");
            } else {
                m_context = nullptr;
            }
        }
        return QQuickFramebufferObject::Renderer::createFramebufferObject(size);
    }

    void render() override
    {
        if (!m_context)
            return;
        QOpenGLFramebufferObject* target = framebufferObject();
        mpv_opengl_fbo fbo{int(target->handle()), target->width(), target->height(), 0};
        int flip = 0;
        mpv_render_param params[]{{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                  {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                  {MPV_RENDER_PARAM_INVALID, nullptr}};
        // Only a render that has a new video frame to draw counts as a picture; a redraw may
        // still be one (see redrawn()).
        const uint64_t flags = mpv_render_context_update(m_context);
        mpv_render_context_render(m_context, params);
        m_link->post(flags & MPV_RENDER_UPDATE_FRAME ? "frameDone" : "redrawn");
        if (m_window)
            m_window->resetOpenGLState();
    }

    // The one place where the item may be read: the GUI thread is blocked meanwhile.
    void synchronize(QQuickFramebufferObject* item) override
    {
        m_window = item->window();
    }

private:
    std::shared_ptr<MpvPlayer::Link> m_link;
    QQuickWindow* m_window = nullptr;
    mpv_handle* m_client;
    mpv_render_context* m_context = nullptr;
};

MpvPlayer::MpvPlayer(QQuickItem* parent)
    : QQuickFramebufferObject(parent)
    , m_link(std::make_shared<Link>(this))
{
    m_seekTimer.setSingleShot(true);
    // A seek into data at hand lands well within this; one that has not is a wait the user sees.
    m_seekTimer.setInterval(250);
    connect(&m_seekTimer, &QTimer::timeout, this, [this] {
        m_seekStalled = m_seeking;
        updateBuffering();
    });
    m_mpv = mpv_create();
    if (!m_mpv)
        return;
    mpv_set_option_string(m_mpv, "vo", "libmpv");
    mpv_set_option_string(m_mpv, "terminal", "no");
    mpv_set_option_string(m_mpv, "input-default-bindings", "no");
    mpv_set_option_string(m_mpv, "keep-open", "no");
    mpv_set_option_string(m_mpv, "idle", "yes");
    // A demuxer cache lets mpv pause (and say so) when the download falls behind playback.
    mpv_set_option_string(m_mpv, "cache", "yes");
    mpv_set_option_string(m_mpv, "cache-pause", "yes");
    mpv_set_option_string(m_mpv, "cache-pause-wait", "2");
    // The file is on disk already: a large read-ahead in memory only costs memory. 12 MiB is
    // about 17 s of a 720p episode ahead, 4 MiB some 5 s behind for a short step back.
    mpv_set_option_string(m_mpv, "demuxer-max-bytes", "12MiB");
    mpv_set_option_string(m_mpv, "demuxer-max-back-bytes", "4MiB");
    mpv_set_option_string(m_mpv, "hwdec", "no");
    // A machine without a sound device still plays the picture.
    mpv_set_option_string(m_mpv, "audio-fallback-to-null", "yes");
    // Subtitle files are read as they are: UTF-8 and UTF-16 (by its byte order mark) are
    // recognised as such, anything else is CP949, the superset of EUC-KR that Korean subtitle
    // files are written in.
    mpv_set_option_string(m_mpv, "sub-codepage", "cp949");
    MpvScripts::none(m_mpv);
    if (mpv_initialize(m_mpv) < 0) {
        mpv_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    PieceReader::install(m_mpv);
    MpvLog::request(m_mpv);
    observeProperties();
    // mpv calls this from its own threads; the events are drained on the GUI thread.
    mpv_set_wakeup_callback(m_mpv, [](void* self) {
        QMetaObject::invokeMethod(static_cast<MpvPlayer*>(self), "drainEvents", Qt::QueuedConnection);
    }, this);
}

void MpvPlayer::observeProperties()
{
    mpv_observe_property(m_mpv, ObsTimePos, kTimePos, MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, ObsDuration, kDuration, MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, ObsPause, kPause, MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, ObsPausedForCache, kPausedForCache, MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, ObsCacheBuffering, kCacheBufferingState, MPV_FORMAT_INT64);
    mpv_observe_property(m_mpv, ObsTrackList, kTrackList, MPV_FORMAT_NODE);
    mpv_observe_property(m_mpv, ObsAid, kAid, MPV_FORMAT_STRING);
    mpv_observe_property(m_mpv, ObsSid, kSid, MPV_FORMAT_STRING);
    mpv_observe_property(m_mpv, ObsSpeed, kSpeed, MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, ObsMute, kMute, MPV_FORMAT_FLAG);
}

MpvPlayer::~MpvPlayer()
{
    m_link->forget();
    if (!m_mpv)
        return;
    mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    const char* stopArgs[] = {"stop", nullptr};
    mpv_command(m_mpv, stopArgs);
    // The renderer holds its own handle; the core goes when the last handle does.
    mpv_destroy(m_mpv);
}

void MpvPlayer::registerType()
{
    qmlRegisterType<MpvPlayer>("Zebo.Media", 1, 0, "MpvPlayer");
}

QQuickFramebufferObject::Renderer* MpvPlayer::createRenderer() const
{
    return m_mpv ? new MpvRenderer(const_cast<MpvPlayer*>(this)) : nullptr;
}

void MpvPlayer::setSource(const QString& source)
{
    if (source == m_source)
        return;
    m_source = source;
    // Reopening the same file (a resume from stopped goes through an empty source) keeps them.
    if (!source.isEmpty() && source != m_subtitleSource) {
        m_subtitleSource = source;
        m_subtitleFiles.clear();
    }
    emit sourceChanged();
    if (m_source.isEmpty())
        stop();
}

void MpvPlayer::setStartPosition(int ms)
{
    if (ms == m_startPosition)
        return;
    m_startPosition = ms;
    emit startPositionChanged();
}

int MpvPlayer::playbackState() const
{
    if (!m_loaded)
        return StoppedState;
    return m_paused ? PausedState : PlayingState;
}

void MpvPlayer::setVolume(qreal volume)
{
    volume = qBound<qreal>(0, volume, 1);
    if (qFuzzyCompare(volume + 1, m_volume + 1))
        return;
    m_volume = volume;
    if (m_mpv) {
        double v = volume * 100;
        mpv_set_property_async(m_mpv, 0, kVolume, MPV_FORMAT_DOUBLE, &v);
    }
    emit volumeChanged();
}

void MpvPlayer::setSpeed(qreal speed)
{
    // Pitch stays: mpv corrects it (audio-pitch-correction, on by default) at any speed.
    speed = qBound<qreal>(0.5, speed, 2);
    if (!m_mpv || qFuzzyCompare(speed, m_speed))
        return;
    double v = speed;
    mpv_set_property_async(m_mpv, 0, kSpeed, MPV_FORMAT_DOUBLE, &v);
}

void MpvPlayer::setMuted(bool muted)
{
    if (!m_mpv || muted == m_muted)
        return;
    int flag = muted ? 1 : 0;
    mpv_set_property_async(m_mpv, 0, kMute, MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::setTrack(const char* property, int id)
{
    if (!m_mpv || !m_loaded)
        return;
    const QByteArray value = id > 0 ? QByteArray::number(id) : QByteArray("no");
    // libmpv copies the string before this returns.
    const char* text = value.constData();
    mpv_set_property_async(m_mpv, 0, property, MPV_FORMAT_STRING, &text);
}

void MpvPlayer::setAudioTrack(int id)
{
    setTrack(kAid, id);
}

void MpvPlayer::setSubtitleTrack(int id)
{
    setTrack(kSid, id);
}

void MpvPlayer::setAudioLanguage(const QString& lang)
{
    if (lang == m_alang)
        return;
    m_alang = lang;
    emit audioLanguageChanged();
}

void MpvPlayer::setSubtitleLanguage(const QString& lang)
{
    if (lang == m_slang)
        return;
    m_slang = lang;
    emit subtitleLanguageChanged();
}

void MpvPlayer::setSubtitleBottom(qreal bottom)
{
    bottom = qBound<qreal>(0, bottom, 1);
    if (qFuzzyCompare(bottom + 1, m_subtitleBottom + 1))
        return;
    m_subtitleBottom = bottom;
    applySubtitleBottom();
    emit subtitleBottomChanged();
}

void MpvPlayer::applySubtitleBottom()
{
    if (!m_mpv)
        return;
    // sub-pos is the percentage of the picture's height where the text's bottom line sits
    // (less mpv's own margin); 100 is its usual place.
    int64_t percent = qFloor(m_subtitleBottom * 100);
    mpv_set_property_async(m_mpv, 0, kSubPos, MPV_FORMAT_INT64, &percent);
}

QString MpvPlayer::subtitleText() const
{
    if (!m_mpv)
        return QString();
    char* text = mpv_get_property_string(m_mpv, "sub-text");
    const QString shown = QString::fromUtf8(text ? text : "");
    mpv_free(text);
    return shown;
}

void MpvPlayer::addSubtitle(const QString& path)
{
    if (!m_mpv || m_subtitleFiles.contains(path))
        return;
    m_subtitleFiles.append(path);
    // "auto": listed beside the embedded tracks without taking over from the one playing.
    if (m_loaded)
        command(m_mpv, {"sub-add", path.toUtf8(), "auto"});
}

void MpvPlayer::setStartPaused(bool paused)
{
    if (paused == m_startPaused)
        return;
    m_startPaused = paused;
    emit startPausedChanged();
}

void MpvPlayer::setFastSeek(bool fast)
{
    if (fast == m_fastSeek)
        return;
    m_fastSeek = fast;
    emit fastSeekChanged();
}

void MpvPlayer::play()
{
    if (!m_mpv || m_source.isEmpty())
        return;
    if (m_loaded) {
        int no = 0;
        mpv_set_property_async(m_mpv, 0, kPause, MPV_FORMAT_FLAG, &no);
        return;
    }
    m_pendingLoad = true;
    if (m_renderReady)
        load();
}

void MpvPlayer::load()
{
    m_pendingLoad = false;
    QString path = m_source;
    if (path.startsWith(QLatin1String("file://")))
        path = path.mid(7);
    else if (path.startsWith(QLatin1String("file:")))
        path = path.mid(5);
    if (m_preload != Preload::None && path == m_preloadPath) {
        if (m_preload == Preload::Open)
            adoptPreload();
        else
            m_preload = Preload::Claimed;
        return;
    }
    if (preloading())
        emit preloadFailed(m_preloadPath, QString());
    m_preload = Preload::None;
    m_holdPosition = false;
    m_pictureOnRedraw = false;
    announceStart(false);
    loadFile(path, m_startPaused, m_startPosition);
}

void MpvPlayer::announceStart(bool open)
{
    // Until the player reports a position of its own, the stored one is the position, so
    // nothing reads 0 in between. The position comes before the state: a pause announced is a
    // position logged.
    if (m_position != m_startPosition) {
        m_position = m_startPosition;
        emit positionChanged();
    }
    if (open)
        setState(true, m_startPaused);
    setSeeking(false);
    if (m_frames != 0) {
        m_frames = 0;
        emit framesRenderedChanged();
    }
}

void MpvPlayer::loadFile(const QString& path, bool paused, int startMs)
{
    const QString url = PieceReader::urlFor(path);
    // No start option for the beginning: a start position is a seek, and a seek makes some
    // containers (Matroska) read their index at the end of the file first.
    QByteArray options = QByteArrayLiteral("pause=") + (paused ? "yes" : "no");
    if (startMs > 0)
        options += ",start=" + QByteArray::number(startMs / 1000.0, 'f', 3);
    // Per file: a track chosen in the previous file is no choice for this one, the preferred
    // languages are. libmpv keeps a track set through its property as the option for files to
    // come, so each load says "auto" again.
    options += ",aid=auto";
    if (m_slang == QLatin1String("no"))
        options += ",sid=no";
    else
        options += ",sid=auto";
    if (!languageOption(m_alang).isEmpty())
        options += ",alang=" + languageOption(m_alang);
    if (m_slang != QLatin1String("no") && !languageOption(m_slang).isEmpty())
        options += ",slang=" + languageOption(m_slang);
    m_awaitingStart = true;
    command(m_mpv, {"loadfile", url.toUtf8(), "replace", options});
}

bool MpvPlayer::preload(const QString& path)
{
    // Before the render context the video output cannot start, and a file the user watches is
    // not replaced behind their back.
    if (!m_mpv || !m_renderReady || m_loaded || m_pendingLoad || m_preload == Preload::Claimed)
        return false;
    if (m_preload != Preload::None && path == m_preloadPath)
        return true;
    m_preload = Preload::Opening;
    m_preloadPath = path;
    m_preloadFrame = false;
    m_pictureOnRedraw = false;
    loadFile(path, true, 0);
    return true;
}

void MpvPlayer::dropPreload()
{
    if (!preloading())
        return;
    m_preload = Preload::None;
    m_preloadPath.clear();
    if (!m_loaded)
        command(m_mpv, {"stop"});
}

void MpvPlayer::adoptPreload()
{
    m_preload = Preload::None;
    m_preloadPath.clear();
    m_awaitingStart = false;
    announceStart(true);
    if (m_startPosition > 0) {
        // As the start option would: the picture drawn while it opened is not the one to show,
        // nor one a redraw would draw before the seek lands.
        m_pictureOnRedraw = false;
        setSeeking(true);
        // Until it lands, the file's own position (the start) is not to be logged as the user's.
        m_holdPosition = true;
        command(m_mpv, {"seek", QByteArray::number(m_startPosition / 1000.0, 'f', 3), "absolute"});
    } else if (m_preloadFrame) {
        // The first picture was drawn while the file opened paused; it is the picture now.
        frameDone();
    }
    // Otherwise a redraw the restart asked for while it opened still draws the first picture.
    int pause = m_startPaused ? 1 : 0;
    mpv_set_property_async(m_mpv, 0, kPause, MPV_FORMAT_FLAG, &pause);
    for (const QString& path : qAsConst(m_subtitleFiles))
        command(m_mpv, {"sub-add", path.toUtf8(), "auto"});
    // Nothing the file said while it opened unannounced was passed on: observed afresh, each
    // property is reported again with the value it has now.
    for (uint64_t id = ObsTimePos; id <= ObsMute; ++id)
        mpv_unobserve_property(m_mpv, id);
    observeProperties();
}

void MpvPlayer::pause()
{
    if (!m_mpv || !m_loaded)
        return;
    int yes = 1;
    mpv_set_property_async(m_mpv, 0, kPause, MPV_FORMAT_FLAG, &yes);
}

void MpvPlayer::stop()
{
    m_pendingLoad = false;
    if (!m_mpv)
        return;
    // A file opening unannounced is not the one the user stops: its owner drops it.
    if (preloading()) {
        setSeeking(false);
        setState(false, false);
        return;
    }
    m_preload = Preload::None;
    m_holdPosition = false;
    command(m_mpv, {"stop"});
    // Stopped from here on: a play() right after this loads afresh instead of un-pausing the
    // file that is on its way out.
    setSeeking(false);
    setState(false, false);
}

void MpvPlayer::seek(int ms)
{
    if (!m_mpv || !m_loaded)
        return;
    setSeeking(true);
    command(m_mpv, {"seek", QByteArray::number(ms / 1000.0, 'f', 3),
                    m_fastSeek ? QByteArray("absolute+keyframes") : QByteArray("absolute+exact")});
}

void MpvPlayer::setSeeking(bool seeking)
{
    m_seeking = seeking;
    if (seeking) {
        m_seekTimer.start();
        return;
    }
    m_seekTimer.stop();
    m_seekStalled = false;
    updateBuffering();
}

void MpvPlayer::updateBuffering()
{
    const bool buffering = m_pausedForCache || m_seekStalled;
    if (buffering != m_buffering) {
        m_buffering = buffering;
        emit bufferingChanged();
    }
}

void MpvPlayer::renderContextReady()
{
    m_renderReady = true;
    if (m_pendingLoad)
        load();
}

void MpvPlayer::redrawn()
{
    if (!m_pictureOnRedraw)
        return;
    frameDone();
}

void MpvPlayer::frameDone()
{
    m_pictureOnRedraw = false;
    if (!m_loaded) {
        if (preloading())
            m_preloadFrame = true;
        return;
    }
    ++m_frames;
    if (m_frames == 1) {
        mpv_get_property_async(m_mpv, ReplyFirstPicture, kTimePos, MPV_FORMAT_DOUBLE);
    }
    emit framesRenderedChanged();
}

void MpvPlayer::setState(bool loaded, bool isPaused)
{
    const int before = playbackState();
    m_loaded = loaded;
    m_paused = isPaused;
    const int after = playbackState();
    if (before == after)
        return;
    emit playbackStateChanged();
    if (after == PlayingState)
        emit playing();
    else if (after == PausedState)
        emit paused();
    else
        emit stopped();
}

void MpvPlayer::reply(quint64 id, int error, const mpv_event_property* property)
{
    const bool isInt = error >= 0 && property->format == MPV_FORMAT_INT64;
    const bool isDouble = error >= 0 && property->format == MPV_FORMAT_DOUBLE;
    switch (id) {
    case ReplyVideoTrack:
    case ReplyAudioTrack: {
        (id == ReplyVideoTrack ? m_answerVideo : m_answerAudio) = isInt ? int(*static_cast<int64_t*>(property->data)) : -1;
        if (m_answerVideo == kUnknownTrack || m_answerAudio == kUnknownTrack)
            break;
        const QString path = m_answerPath;
        const int video = m_answerVideo;
        const int audio = m_answerAudio;
        m_answerVideo = m_answerAudio = kUnknownTrack;
        // Receivers may well play the file at once: not from inside the event loop's drain.
        QMetaObject::invokeMethod(this, [this, path, video, audio] { emit preloaded(path, video, audio); },
                                  Qt::QueuedConnection);
        break;
    }
    case ReplyFirstPicture:
        // Where the first picture really is, asked of the player rather than our own idea of the
        // position (which holds the start position until the player reports): the line the demo
        // run times and a restart's resume is checked by.
        qDebug().noquote() << "FIRST PICTURE AT" << (isDouble ? qRound(*static_cast<double*>(property->data) * 1000) : -1) << "ms";
        break;
    case ReplyHeldPosition:
        if (!m_holdPosition)
            break;
        m_holdPosition = false;
        if (isDouble && int(*static_cast<double*>(property->data) * 1000) != m_position) {
            m_position = int(*static_cast<double*>(property->data) * 1000);
            emit positionChanged();
        }
        break;
    default:
        break;
    }
}

void MpvPlayer::drainEvents()
{
    while (m_mpv) {
        mpv_event* event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_LOG_MESSAGE:
            MpvLog::forward(event);
            break;
        case MPV_EVENT_START_FILE:
            m_awaitingStart = false;
            break;
        case MPV_EVENT_FILE_LOADED:
            if (m_preload == Preload::Opening || m_preload == Preload::Claimed) {
                m_answerPath = m_preloadPath;
                m_answerVideo = m_answerAudio = kUnknownTrack;
                mpv_get_property_async(m_mpv, ReplyVideoTrack, "current-tracks/video/id", MPV_FORMAT_INT64);
                mpv_get_property_async(m_mpv, ReplyAudioTrack, "current-tracks/audio/id", MPV_FORMAT_INT64);
                const bool claimed = m_preload == Preload::Claimed;
                m_preload = Preload::Open;
                if (claimed)
                    adoptPreload();
                break;
            }
            m_frames = 0;
            setState(true, m_paused);
            for (const QString& path : qAsConst(m_subtitleFiles))
                command(m_mpv, {"sub-add", path.toUtf8(), "auto"});
            break;
        case MPV_EVENT_PLAYBACK_RESTART: {
            // The core waits only a moment for a render of a new frame, then keeps the frame as
            // its current one: on a busy machine the first picture of a start or of a paused
            // seek may never come as a new frame, only in the next redraw. Asked for after the
            // restart, that redraw shows the frame the restart landed on.
            if (m_loaded ? m_frames == 0 : preloading() && !m_preloadFrame) {
                m_pictureOnRedraw = true;
                update();
            }
            // Held until the position of the landed seek is known.
            if (m_holdPosition)
                mpv_get_property_async(m_mpv, ReplyHeldPosition, kTimePos, MPV_FORMAT_DOUBLE);
            if (m_seeking) {
                setSeeking(false);
                emit seekFinished();
            }
            break;
        }
        case MPV_EVENT_IDLE:
            // Nothing open any more: the file's buffers and the decoder's frames have been freed.
            MemoryTuning::release();
            break;
        case MPV_EVENT_END_FILE: {
            // The end of the file that a new load replaces (or that a stop before it ended)
            // says nothing about the new one.
            if (m_awaitingStart)
                break;
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            if (m_preload != Preload::None) {
                const bool claimed = m_preload == Preload::Claimed;
                if (end->reason == MPV_END_FILE_REASON_ERROR) {
                    const QString path = m_preloadPath;
                    m_preload = Preload::None;
                    m_preloadPath.clear();
                    emit preloadFailed(path, QString::fromUtf8(mpv_error_string(end->error)));
                }
                // Unannounced, its end is only its owner's business; claimed, the player's too.
                if (!claimed)
                    break;
            }
            setSeeking(false);
            m_holdPosition = false;
            if (end->reason == MPV_END_FILE_REASON_EOF) {
                emit endOfMedia();
            } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
                const QString message = QString::fromUtf8(mpv_error_string(end->error));
                qDebug() << "MPV ERROR:" << message;
                emit error(message);
            }
            // A "replace" load ends the previous file first; only a real end stops the player.
            if (end->reason != MPV_END_FILE_REASON_REDIRECT)
                setState(false, false);
            if (end->reason != MPV_END_FILE_REASON_REDIRECT && m_position != 0) {
                m_position = 0;
                emit positionChanged();
            }
            break;
        }
        case MPV_EVENT_GET_PROPERTY_REPLY:
            reply(event->reply_userdata, event->error, static_cast<mpv_event_property*>(event->data));
            break;
        case MPV_EVENT_PROPERTY_CHANGE: {
            // Observed afresh when the file is taken over.
            if (preloading())
                break;
            const auto* property = static_cast<mpv_event_property*>(event->data);
            if (event->reply_userdata == ObsTimePos && property->format == MPV_FORMAT_DOUBLE && !m_holdPosition) {
                const int ms = int(*static_cast<double*>(property->data) * 1000);
                if (ms != m_position) {
                    m_position = ms;
                    emit positionChanged();
                }
            } else if (event->reply_userdata == ObsDuration) {
                const int ms = property->format == MPV_FORMAT_DOUBLE
                                   ? int(*static_cast<double*>(property->data) * 1000)
                                   : 0;
                if (ms != m_duration) {
                    m_duration = ms;
                    emit durationChanged();
                }
            } else if (event->reply_userdata == ObsPause && property->format == MPV_FORMAT_FLAG) {
                setState(m_loaded, *static_cast<int*>(property->data) != 0);
            } else if (event->reply_userdata == ObsCacheBuffering) {
                const int percent = property->format == MPV_FORMAT_INT64
                                        ? int(*static_cast<int64_t*>(property->data))
                                        : 0;
                if (percent != m_bufferingPercent) {
                    m_bufferingPercent = percent;
                    emit bufferingPercentChanged();
                }
            } else if (event->reply_userdata == ObsPausedForCache && property->format == MPV_FORMAT_FLAG) {
                m_pausedForCache = *static_cast<int*>(property->data) != 0;
                updateBuffering();
            } else if (event->reply_userdata == ObsTrackList) {
                m_tracks.read(property->format == MPV_FORMAT_NODE ? static_cast<mpv_node*>(property->data) : nullptr);
                emit tracksChanged();
            } else if (event->reply_userdata == ObsAid) {
                const int id = trackId(property);
                if (id != m_aid) {
                    m_aid = id;
                    emit audioTrackChanged();
                }
            } else if (event->reply_userdata == ObsSid) {
                const int id = trackId(property);
                if (id != m_sid) {
                    m_sid = id;
                    emit subtitleTrackChanged();
                }
            } else if (event->reply_userdata == ObsSpeed && property->format == MPV_FORMAT_DOUBLE) {
                const qreal speed = *static_cast<double*>(property->data);
                if (!qFuzzyCompare(speed, m_speed)) {
                    m_speed = speed;
                    emit speedChanged();
                }
            } else if (event->reply_userdata == ObsMute && property->format == MPV_FORMAT_FLAG) {
                const bool muted = *static_cast<int*>(property->data) != 0;
                if (muted != m_muted) {
                    m_muted = muted;
                    emit mutedChanged();
                }
            }
            break;
        }
        default:
            break;
        }
    }
}
