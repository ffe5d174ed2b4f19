#pragma once

#include <QDebug>
#include <QString>

#include <mpv/client.h>

// libmpv's own warnings and errors go into the program's log: they are what explains a file
// that does not play. Asked for once per core; the lines arrive as events.
namespace MpvLog {

// ZEBO_MPV_LOG asks for more (v, debug) when a file's behaviour has to be traced.
inline void request(mpv_handle* mpv)
{
    static const QByteArray level = qEnvironmentVariableIsSet("ZEBO_MPV_LOG") ? qgetenv("ZEBO_MPV_LOG") : QByteArray("warn");
    mpv_request_log_messages(mpv, level.constData());
}

inline void forward(const mpv_event* event)
{
    if (event->event_id != MPV_EVENT_LOG_MESSAGE)
        return;
    const auto* message = static_cast<const mpv_event_log_message*>(event->data);
    qWarning().noquote() << QStringLiteral("MPV %1 [%2]: %3")
                                .arg(QString::fromUtf8(message->level), QString::fromUtf8(message->prefix),
                                     QString::fromUtf8(message->text).trimmed());
}

} // namespace MpvLog
