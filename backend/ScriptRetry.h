#pragma once

#include <QObject>
#include <QTimer>

// The growing pause between attempts at a start-up script that did not arrive (or whose
// catalogue did not): the first pause is Deployment::scriptRetryMs(), each further failure
// doubles it, up to kMaxDelayMs. due() asks for the next attempt.
class ScriptRetry : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxDelayMs = 5 * 60 * 1000;

    ScriptRetry();

    // Arms the timer with the current pause and doubles the next one. A pause already running
    // is left alone, so two failures reported for one attempt do not skip a step.
    void schedule();
    // Back to the first pause, nothing armed: the catalogue has arrived.
    void stop();
    // Between a failure and the next loaded catalogue.
    bool failing() const { return m_failing; }
    // The pause the next schedule() would arm.
    int nextDelayMs() const;

signals:
    void due();

private:
    QTimer m_timer;
    int m_delay = 0;
    bool m_failing = false;
};
