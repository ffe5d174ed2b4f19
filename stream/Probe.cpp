/*
 * Loads a file into an mpv core with null outputs, paused, to learn whether it opens. play() only
 * queues the load; mpv's wakeup callback then schedules drainEvents(), which turns the outcome
 * into started() or error(). m_opening ties them together: it is true from play() until an answer
 * or stop(), and events outside that span are dropped.
 */
#include "stream/Probe.h"

#include <QDebug>

#include <mpv/client.h>

Probe::Probe(QObject* parent)
    : QObject(parent)
{
    m_mpv = mpv_create();
    if (!m_mpv)
        return;
    mpv_set_option_string(m_mpv, "vo", "null");
    mpv_set_option_string(m_mpv, "ao", "null");
    mpv_set_option_string(m_mpv, "terminal", "no");
    mpv_set_option_string(m_mpv, "idle", "yes");
    mpv_set_option_string(m_mpv, "pause", "yes");
    mpv_set_option_string(m_mpv, "cache", "no");
    if (mpv_initialize(m_mpv) < 0) {
        mpv_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    // mpv may call this from its own threads and forbids calling its API there, so the work is
    // queued to the object's thread.
    mpv_set_wakeup_callback(m_mpv, [](void* self) {
        QMetaObject::invokeMethod(static_cast<Probe*>(self), "drainEvents", Qt::QueuedConnection);
    }, this);
}

Probe::~Probe()
{
    if (!m_mpv)
        return;
    // Cleared first, so that no wakeup reaches an object being destroyed.
    mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    mpv_terminate_destroy(m_mpv);
}

void Probe::play(const QString& path)
{
    if (!m_mpv || (m_opening && path == m_path))
        return;
    m_path = path;
    m_opening = true;
    m_video = -1;
    m_audio = -1;
    const QByteArray file = path.toUtf8();
    const char* args[] = {"loadfile", file.constData(), "replace", nullptr};
    mpv_command_async(m_mpv, 0, args);
}

void Probe::stop()
{
    m_opening = false;
    m_path.clear();
    if (!m_mpv)
        return;
    const char* args[] = {"stop", nullptr};
    mpv_command_async(m_mpv, 0, args);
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
    // One wakeup can stand for several events, so the queue is read until empty; the zero timeout
    // never blocks.
    while (m_mpv) {
        mpv_event* event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        if (!m_opening)
            continue;
        if (event->event_id == MPV_EVENT_FILE_LOADED) {
            m_opening = false;
            m_video = track("current-tracks/video/id");
            m_audio = track("current-tracks/audio/id");
            emit started();
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            // Replacing or stopping a file also ends it, with another reason, and is no failure.
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                m_opening = false;
                emit error(QString::fromUtf8(mpv_error_string(end->error)));
            }
        }
    }
}
