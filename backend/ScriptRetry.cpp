/*
 * Runs the pause sequence on a single-shot timer; m_delay holds the next pause, and zero means the
 * configured one comes next.
 */
#include "backend/ScriptRetry.h"

#include "deployment/Deployment.h"

#include <QDebug>

#include <algorithm>

ScriptRetry::ScriptRetry()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ScriptRetry::due);
}

int ScriptRetry::nextDelayMs() const
{
    return m_delay > 0 ? m_delay : std::min(Deployment::scriptRetryMs(), kMaxDelayMs);
}

void ScriptRetry::schedule()
{
    m_failing = true;
    if (m_timer.isActive())
        return;
    const int delay = nextDelayMs();
    qDebug() << "SCRIPT RETRY IN" << delay << "ms";
    m_timer.start(delay);
    // With 5000 configured, pauses run 5000, 10000, 20000 and so on up to 300000.
    m_delay = int(std::min<qint64>(qint64(delay) * 2, kMaxDelayMs));
}

void ScriptRetry::stop()
{
    m_timer.stop();
    m_delay = 0;
    m_failing = false;
}
