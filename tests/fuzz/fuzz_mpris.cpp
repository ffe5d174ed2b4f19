// What the desktop's media controls send over D-Bus: the player's methods and writable
// properties with any arguments (offsets, positions, track ids, URIs, volumes, rates), against
// a player bar whose state (file, hash, duration, position, playback state) the input also sets.
#include "FuzzBackEnd.h"
#include "stream/desktop/MediaControls.h"
#include "stream/desktop/MprisPlayer.h"
#include "stream/desktop/MprisRoot.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDBusObjectPath>

namespace {

struct Stage
{
    FuzzBackEnd* backEnd;
    MediaControls* controls;
    MprisPlayer* player;
    MprisRoot* root;
    QObject* bar;
    QObject* video;
};

Stage& stage()
{
    static Stage s = [] {
        Stage st;
        st.backEnd = FuzzBackEnd::instance();
        // No session bus: the adaptors are driven directly, as the bus would call them.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zebo-fuzz-bus");
        st.controls = new MediaControls(st.backEnd->m_bridge, st.backEnd->m_queue, st.backEnd->m_paths, st.backEnd->m_store);
        st.player = new MprisPlayer(st.controls);
        st.root = new MprisRoot(st.controls);
        st.bar = st.backEnd->find(QStringLiteral("_PLAYER_"));
        QObject* scene = st.backEnd->m_engine->rootObjects().value(0);
        // The stand-in scene has no video item, play button or volume slider: plain objects
        // with the properties the controls read and write stand for them.
        st.video = new QObject(scene);
        st.video->setObjectName(QStringLiteral("fuzzVideo"));
        auto* volume = new QObject(scene);
        volume->setObjectName(QStringLiteral("_VOLUME_"));
        volume->setProperty("m_value", 1.0);
        if (st.bar)
            st.bar->setProperty("m_player", QVariant::fromValue<QObject*>(st.video));
        return st;
    }();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Stage& s = stage();
    FuzzedDataProvider in(data, size);
    s.backEnd->m_queue.lines().clear();
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 13)) {
        case 0:
            s.player->Seek(in.ConsumeIntegral<qlonglong>());
            break;
        case 1: {
            const QString id = in.ConsumeBool() ? s.controls->trackId()
                                                : QString::fromStdString(in.ConsumeRandomLengthString(64));
            s.player->SetPosition(QDBusObjectPath(id), in.ConsumeIntegral<qlonglong>());
            break;
        }
        case 2:
            s.player->OpenUri(QString::fromStdString(in.ConsumeRandomLengthString(256)));
            break;
        case 3:
            s.player->setVolume(in.ConsumeFloatingPoint<double>());
            break;
        case 4:
            s.player->setRate(in.ConsumeFloatingPoint<double>());
            break;
        case 5:
            s.player->Play();
            break;
        case 6:
            s.player->Pause();
            break;
        case 7:
            s.player->PlayPause();
            break;
        case 8:
            s.player->Stop();
            break;
        case 9:
            s.player->Next();
            s.player->Previous();
            s.root->Raise();
            break;
        case 10:
            // Everything the desktop reads, as a Properties.GetAll would.
            (void)s.player->playbackStatus();
            (void)s.player->metadata();
            (void)s.player->position();
            (void)s.player->volume();
            (void)s.player->canPlay();
            (void)s.root->supportedUriSchemes();
            break;
        case 11:
            if (s.bar) {
                s.bar->setProperty("m_fileName", QString::fromStdString(in.ConsumeRandomLengthString(64)));
                s.bar->setProperty("m_hash", QString::fromStdString(in.ConsumeRandomLengthString(48)));
                s.bar->setProperty("m_id", QString::fromStdString(in.ConsumeRandomLengthString(16)));
                s.bar->setProperty("m_episode", QString::fromStdString(in.ConsumeRandomLengthString(8)));
            }
            break;
        case 12:
            s.video->setProperty("duration", in.ConsumeIntegral<int>());
            s.video->setProperty("position", in.ConsumeIntegral<int>());
            s.video->setProperty("playbackState", in.ConsumeIntegralInRange<int>(0, 3));
            s.video->setProperty("volume", in.ConsumeFloatingPoint<double>());
            break;
        case 13:
            (void)s.controls->trackId();
            break;
        }
    }
    // The stand-in's own m_id is a QML property, kept on the JavaScript heap: its first value
    // again lets the collection free the input's string.
    if (s.bar)
        s.bar->setProperty("m_id", QStringLiteral("x"));
    s.backEnd->m_playback.cancelPending();
    s.backEnd->m_search.stop();
    s.backEnd->settle();
    return 0;
}
