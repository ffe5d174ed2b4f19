#include "stream/player/Probe.h"

#include "stream/player/MpvLog.h"
#include "stream/player/MpvPlayer.h"
#include "stream/player/MpvScripts.h"
#include "stream/torrent/PieceReader.h"

#include <QDebug>
#include <QFileInfo>

#include <mpv/client.h>

namespace {
int g_ownCores = 0;
}

Probe::Probe(QObject* parent)
    : QObject(parent)
{
}

int Probe::ownCores()
{
    return g_ownCores;
}

void Probe::usePlayer(MpvPlayer* player)
{
    if (player == m_player)
        return;
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    if (!player)
        return;
    connect(player, &MpvPlayer::preloaded, this, [this](const QString& path, int video, int audio) {
        if (m_inPlayer && m_opening && path == m_path)
            found(video, audio);
    });
    connect(player, &MpvPlayer::preloadFailed, this, [this](const QString& path, const QString& message) {
        if (!m_inPlayer || !m_opening || path != m_path)
            return;
        m_inPlayer = false;
        if (message.isEmpty()) {
            // The player went on to another file: the question is still open, and asked here.
            openOwn();
            return;
        }
        m_opening = false;
        emit error(message);
    });
}

Probe::~Probe()
{
    release();
}

bool Probe::create()
{
    if (m_mpv)
        return true;
    m_mpv = mpv_create();
    if (!m_mpv)
        return false;
    ++g_ownCores;
    mpv_set_option_string(m_mpv, "vo", "null");
    mpv_set_option_string(m_mpv, "ao", "null");
    mpv_set_option_string(m_mpv, "terminal", "no");
    mpv_set_option_string(m_mpv, "idle", "yes");
    mpv_set_option_string(m_mpv, "pause", "yes");
    mpv_set_option_string(m_mpv, "cache", "no");
    // Only the container's header and index are of interest: no track is decoded.
    mpv_set_option_string(m_mpv, "load-scripts", "no");
    mpv_set_option_string(m_mpv, "ytdl", "no");
    MpvScripts::none(m_mpv);
    if (mpv_initialize(m_mpv) < 0) {
        mpv_destroy(m_mpv);
        m_mpv = nullptr;
        return false;
    }
    PieceReader::install(m_mpv);
    MpvLog::request(m_mpv);
    mpv_set_wakeup_callback(m_mpv, [](void* self) {
        QMetaObject::invokeMethod(static_cast<Probe*>(self), "drainEvents", Qt::QueuedConnection);
    }, this);
    return true;
}

void Probe::release()
{
    if (!m_mpv)
        return;
    mpv_handle* mpv = m_mpv;
    m_mpv = nullptr;
    mpv_set_wakeup_callback(mpv, nullptr, nullptr);
    // A read waiting for a piece is cancelled by the core as it goes, so this returns promptly.
    mpv_terminate_destroy(mpv);
}

void Probe::play(const QString& path)
{
    if (m_opening && path == m_path)
        return;
    if (m_inPlayer && m_player)
        m_player->dropPreload();
    m_inPlayer = false;
    m_path = path;
    m_opening = true;
    m_video = -1;
    m_audio = -1;
    if (m_player && m_player->preload(path)) {
        // One core for the episode: the player's own open is the answer.
        release();
        m_inPlayer = true;
        qDebug() << "PROBE OPENS" << QFileInfo(path).fileName() << "in the player";
        return;
    }
    openOwn();
}

void Probe::openOwn()
{
    if (!create()) {
        m_opening = false;
        return;
    }
    qDebug() << "PROBE OPENS" << QFileInfo(m_path).fileName();
    // Through the piece-aware reader, so the container asks the torrent for exactly the pieces
    // it reads (header, index wherever it sits, first frames) instead of finding zeros.
    const QByteArray file = PieceReader::urlFor(m_path).toUtf8();
    const char* args[] = {"loadfile", file.constData(), "replace", nullptr};
    mpv_command_async(m_mpv, 0, args);
}

void Probe::stop()
{
    if (m_inPlayer && m_player)
        m_player->dropPreload();
    m_inPlayer = false;
    m_opening = false;
    m_path.clear();
    // The probe's core (its demuxer and buffers) is not kept beside the player's.
    release();
}

void Probe::handOver()
{
    m_inPlayer = false;
    stop();
}

void Probe::found(int video, int audio)
{
    m_opening = false;
    m_video = video;
    m_audio = audio;
    qDebug() << "PROBE FOUND video" << m_video << "audio" << m_audio;
    // Receivers may stop (and so release) the probe: nothing of it is used after emit.
    emit started();
}

int Probe::track(const char* property) const
{
    int64_t id = -1;
    if (mpv_get_property(m_mpv, property, MPV_FORMAT_INT64, &id) < 0)
        return -1;
    return int(id);
}

void Probe::drainEvents()
{
    while (m_mpv) {
        mpv_event* event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        MpvLog::forward(event);
        if (!m_opening || m_inPlayer)
            continue;
        // Receivers may stop (and so release) the probe: nothing of the event is used after emit.
        if (event->event_id == MPV_EVENT_FILE_LOADED) {
            found(track("current-tracks/video/id"), track("current-tracks/audio/id"));
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                m_opening = false;
                emit error(QString::fromUtf8(mpv_error_string(end->error)));
            }
        }
    }
}
