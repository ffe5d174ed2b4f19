#pragma once

#include <QtGlobal>

// Keeps the display awake while a video plays: holds at most one request of the platform's
// power management (a no-display-sleep assertion on macOS, a screen-saver inhibition over the
// session D-Bus elsewhere) and releases it on request.
class KeepAlive
{
public:
    KeepAlive() = default;
    ~KeepAlive();

    void setState(bool on);
    bool state() const { return m_state; }

private:
    bool m_state = false;
    Q_DISABLE_COPY(KeepAlive)
};
