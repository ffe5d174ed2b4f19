#include "stream/desktop/MediaControls.h"

#include "bridge/Bridge.h"
#include "bridge/CatalogueView.h"
#include "bridge/CommandSink.h"
#include "bridge/ObjectNames.h"
#include "bridge/Paths.h"
#include "storage/FileUtil.h"
#include "stream/desktop/MprisPlayer.h"
#include "stream/desktop/MprisRoot.h"
#include "stream/episode/NowPlaying.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDebug>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QWindow>


namespace {

const char* const kPlayerInterface = "org.mpris.MediaPlayer2.Player";
const char* const kRootInterface = "org.mpris.MediaPlayer2";
const char* const kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// The player item's playback states, as MpvPlayer numbers them.
constexpr int kPlaying = 1;
constexpr int kPaused = 2;

// How long an episode's metadata waits for the player to know the file's length before it is
// sent without it.
constexpr int kLengthWaitMs = 3000;

} // namespace

MediaControls::MediaControls(const Bridge& bridge, CommandSink& sink, const Paths& paths, CatalogueView& catalogue)
    : m_bridge(bridge)
    , m_sink(sink)
    , m_paths(paths)
    , m_catalogue(catalogue)
{
    m_metadataTimer.setSingleShot(true);
    m_metadataTimer.setInterval(kLengthWaitMs);
    connect(&m_metadataTimer, &QTimer::timeout, this, &MediaControls::sendMetadata);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    new MprisRoot(this);
    new MprisPlayer(this);
    if (!bus.registerObject(QLatin1String(kPath), this)) {
        qDebug() << "MPRIS: object not registered";
        return;
    }
    if (!bus.registerService(QLatin1String(kService))) {
        // Another program of this name holds it (a second session of ours, say).
        qDebug() << "MPRIS:" << bus.lastError().message();
        bus.unregisterObject(QLatin1String(kPath));
        return;
    }
    m_registered = true;
    attach();
}

MediaControls::~MediaControls()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QLatin1String(kService));
    bus.unregisterObject(QLatin1String(kPath));
}

QObject* MediaControls::player() const
{
    return m_bridge.find(ObjectName::Player);
}

NowPlaying* MediaControls::nowPlaying() const
{
    QQmlEngine* engine = m_bridge.engine();
    const int type = engine ? qmlTypeId("Zebo.Media", 1, 0, "NowPlaying") : -1;
    return type < 0 ? nullptr : engine->singletonInstance<NowPlaying*>(type);
}

QObject* MediaControls::video() const
{
    QObject* p = player();
    return p ? p->property("m_player").value<QObject*>() : nullptr;
}

void MediaControls::attach()
{
    QObject* p = player();
    QObject* v = video();
    NowPlaying* n = nowPlaying();
    if (!p || !v || !n) {
        // The scene is still loading; a scene without a player bar gets no change signals.
        if (++m_attempts < 20)
            QTimer::singleShot(500, this, &MediaControls::attach);
        return;
    }
    m_player = p;
    m_video = v;
    m_nowPlaying = n;
    // The player bar is a QML item: its change signals are reached by name.
    const auto link = [this](QObject* sender, const char* signal, const char* slot) {
        const int s = sender->metaObject()->indexOfSignal(signal);
        const int t = metaObject()->indexOfSlot(slot);
        if (s >= 0 && t >= 0)
            connect(sender, sender->metaObject()->method(s), this, metaObject()->method(t),
                    Qt::UniqueConnection);
    };
    link(p, "m_isPlayingChanged()", "statusChanged()");
    link(p, "m_fileNameChanged()", "statusChanged()");
    // The episode changes its programme, number, title and file in one signal; the player's
    // own names of it change one by one and would tell the desktop of each half-made title.
    connect(n, &NowPlaying::identityChanged, this, &MediaControls::trackChanged, Qt::UniqueConnection);
    link(v, "durationChanged()", "lengthMaybeKnown()");
    // A file as long as the one before changes no length: its loading says it is there.
    link(v, "playbackStateChanged()", "lengthMaybeKnown()");
    link(p, "m_nextEpisodeChanged()", "neighboursChanged()");
    link(p, "m_prevEpisodeChanged()", "neighboursChanged()");
    link(v, "playbackStateChanged()", "statusChanged()");
    link(v, "seekFinished()", "seekFinished()");
    link(v, "volumeChanged()", "volumeChanged()");
    link(v, "speedChanged()", "rateChanged()");
    if (QObject* window = m_bridge.find(ObjectName::Main))
        link(window, "m_fullScreenChanged()", "fullScreenChanged()");
}

void MediaControls::statusChanged()
{
    notify(kPlayerInterface, {QStringLiteral("PlaybackStatus"), QStringLiteral("CanPlay"),
                              QStringLiteral("CanPause"), QStringLiteral("CanSeek")});
}

void MediaControls::trackChanged()
{
    notify(kPlayerInterface, {QStringLiteral("CanGoNext"), QStringLiteral("CanGoPrevious")});
    // A new file's length comes once the player has opened it: the desktop hears of the
    // episode once, with it, unless the player takes too long.
    if (!m_nowPlaying || m_nowPlaying->hash().isEmpty() || lengthKnown()) {
        sendMetadata();
        return;
    }
    m_metadataTimer.start();
}

void MediaControls::lengthMaybeKnown()
{
    if (m_metadataTimer.isActive() && !lengthKnown())
        return;
    sendMetadata();
}

void MediaControls::sendMetadata()
{
    m_metadataTimer.stop();
    notify(kPlayerInterface, {QStringLiteral("Metadata")});
}

bool MediaControls::lengthKnown() const
{
    QObject* v = video();
    if (!v || !m_nowPlaying || v->property("duration").toInt() <= 0)
        return false;
    return v->property("source").toString() == QStringLiteral("file:") + m_nowPlaying->filePath();
}

void MediaControls::volumeChanged()
{
    notify(kPlayerInterface, {QStringLiteral("Volume")});
}

void MediaControls::rateChanged()
{
    notify(kPlayerInterface, {QStringLiteral("Rate")});
}

void MediaControls::fullScreenChanged()
{
    notify(kRootInterface, {QStringLiteral("Fullscreen")});
}

void MediaControls::seekFinished()
{
    emit seeked(positionUs());
}

QVariant MediaControls::value(const QString& property) const
{
    if (property == QLatin1String("PlaybackStatus"))
        return playbackStatus();
    if (property == QLatin1String("Metadata"))
        return metadata();
    if (property == QLatin1String("Volume"))
        return volume();
    if (property == QLatin1String("Rate"))
        return rate();
    if (property == QLatin1String("Fullscreen"))
        return fullScreen();
    if (property == QLatin1String("CanGoNext"))
        return canGo(1);
    if (property == QLatin1String("CanGoPrevious"))
        return canGo(-1);
    return hasMedia();
}

void MediaControls::notify(const char* interface, const QStringList& properties)
{
    if (!m_registered)
        return;
    QVariantMap changed;
    for (const QString& name : properties) {
        const QVariant now = value(name);
        // QVariant cannot compare a D-Bus object path: the metadata is compared as text.
        QVariant compared = now;
        if (name == QLatin1String("Metadata")) {
            QVariantMap map = now.toMap();
            map.insert(QStringLiteral("mpris:trackid"), trackId());
            compared = map;
        }
        const QString key = QLatin1String(interface) + QLatin1Char('.') + name;
        if (m_sent.contains(key) && m_sent.value(key) == compared)
            continue;
        m_sent.insert(key, compared);
        changed.insert(name, now);
    }
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(interface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

// ---- what the desktop reads ----------------------------------------------------------------

bool MediaControls::canGo(int step) const
{
    QObject* p = player();
    return p && !p->property("m_id").toString().isEmpty()
           && !p->property(step > 0 ? "m_nextEpisode" : "m_prevEpisode").toString().isEmpty();
}

void MediaControls::goEpisode(int step)
{
    if (canGo(step))
        m_bridge.callMethod(ObjectName::Player, QStringLiteral("goEpisode"), step);
}

void MediaControls::neighboursChanged()
{
    notify(kPlayerInterface, {QStringLiteral("CanGoNext"), QStringLiteral("CanGoPrevious")});
}

bool MediaControls::hasMedia() const
{
    QObject* p = player();
    return p && !p->property("m_fileName").toString().isEmpty();
}

QString MediaControls::playbackStatus() const
{
    QObject* v = video();
    const int state = v ? v->property("playbackState").toInt() : 0;
    if (state == kPlaying)
        return QStringLiteral("Playing");
    if (state == kPaused)
        return QStringLiteral("Paused");
    return QStringLiteral("Stopped");
}

qint64 MediaControls::positionUs() const
{
    QObject* v = video();
    return v ? qint64(v->property("position").toInt()) * 1000 : 0;
}

double MediaControls::volume() const
{
    // The figure on the screen, not the player's own: the bar gives the player a curve of it
    // for the ear, and the desktop's slider is to stand where the window's does.
    return m_bridge.getProperty(ObjectName::Volume, QStringLiteral("m_value")).toDouble();
}

double MediaControls::rate() const
{
    QObject* v = video();
    return v ? v->property("speed").toDouble() : 1.0;
}

bool MediaControls::fullScreen() const
{
    return m_bridge.getProperty(ObjectName::Main, QStringLiteral("m_fullScreen")).toBool();
}

QString MediaControls::trackId() const
{
    const QString hash = m_nowPlaying ? m_nowPlaying->hash() : QString();
    // Object path elements take letters, digits and '_' only; an info-hash is hex.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    if (hash.isEmpty() || !hex.match(hash).hasMatch())
        return QLatin1String(kNoTrack);
    return QStringLiteral("/tv/zebo/episode/") + hash.toLower();
}

QVariantMap MediaControls::metadata() const
{
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId())));
    const NowPlaying* n = m_nowPlaying.data();
    if (!n || n->hash().isEmpty())
        return map;
    const QString file = n->filePath();
    const QString id = n->programId();
    const QString episode = n->episode();
    QString programme;
    if (!id.isEmpty() && !id.contains(QLatin1Char('/')))
        programme = m_catalogue.program(id).value(QStringLiteral("title")).toString();
    if (programme.isEmpty())
        programme = n->title();
    QString title = programme.isEmpty() ? QFileInfo(file).completeBaseName() : programme;
    if (!episode.isEmpty())
        title += QLatin1Char(' ') + episode + QStringLiteral("회");
    map.insert(QStringLiteral("xesam:title"), title);
    if (!programme.isEmpty())
        map.insert(QStringLiteral("xesam:album"), programme);
    const QString channel = id.isEmpty() || id.contains(QLatin1Char('/'))
                                ? QString()
                                : m_catalogue.program(id).value(QStringLiteral("channel")).toString();
    if (!channel.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{channel});
    if (!file.isEmpty())
        map.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(file).toString());
    QObject* v = video();
    const qint64 length = lengthKnown() ? qint64(v->property("duration").toInt()) * 1000 : 0;
    if (length > 0)
        map.insert(QStringLiteral("mpris:length"), length);
    const QString banner = m_paths.banner + QLatin1Char('/') + id;
    if (!id.isEmpty() && !id.contains(QLatin1Char('/')) && QFileInfo(banner).isFile())
        map.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(banner).toString());
    return map;
}

// ---- what the desktop asks for ---------------------------------------------------------------
// Play and pause go through the player bar's button, as a click would: it knows the remote
// sender mode and reloads a paused stream the way the player needs.

void MediaControls::playPause()
{
    if (hasMedia())
        m_bridge.callMethod(ObjectName::Play, QStringLiteral("clicked"));
}

void MediaControls::play()
{
    if (playbackStatus() != QLatin1String("Playing"))
        playPause();
}

void MediaControls::pause()
{
    if (playbackStatus() == QLatin1String("Playing"))
        playPause();
}

void MediaControls::stop()
{
    if (hasMedia())
        m_sink.command(QStringLiteral("stop"));
}

void MediaControls::seekTo(qint64 ms)
{
    QObject* v = video();
    if (!v)
        return;
    const qint64 duration = v->property("duration").toInt();
    if (duration <= 0)
        return;
    m_bridge.callMethod(ObjectName::Player, QStringLiteral("seekVideo"),
                    QVariant(double(qBound<qint64>(0, ms, duration))));
}

void MediaControls::seekBy(qint64 offsetUs)
{
    seekTo(positionUs() / 1000 + offsetUs / 1000);
}

void MediaControls::setPosition(const QString& id, qint64 position)
{
    // A request for a track that is no longer the current one is ignored.
    if (id != trackId() || position < 0)
        return;
    QObject* v = video();
    if (v && position / 1000 > v->property("duration").toInt())
        return;
    seekTo(position / 1000);
}

void MediaControls::setVolume(double volume)
{
    // Through the volume slider, as a drag would.
    m_bridge.setProperty(ObjectName::Volume, QStringLiteral("m_value"), qBound(0.0, volume, 1.0));
}

void MediaControls::setRate(double rate)
{
    // Outside the bar's range the request is ignored, as MPRIS asks of a rate the player lacks.
    if (rate >= 0.5 && rate <= 2.0)
        m_bridge.callMethod(ObjectName::Player, QStringLiteral("setSpeed"), QVariant(rate));
}

void MediaControls::setFullScreen(bool on)
{
    if (on != fullScreen())
        m_bridge.callMethod(ObjectName::Main, QStringLiteral("toggleFullScreen"));
}

void MediaControls::openUri(const QString& uri)
{
    m_sink.command(QStringLiteral("open|link|") + uri);
}

void MediaControls::raise()
{
    if (!m_bridge.engine())
        return;
    if (auto* window = qobject_cast<QWindow*>(m_bridge.engine()->rootObjects().value(0))) {
        window->show();
        window->raise();
        window->requestActivate();
    }
}

void MediaControls::quit()
{
    m_sink.command(QStringLiteral("quit"));
}
