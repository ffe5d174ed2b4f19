#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the event loop on SIGTERM, SIGINT or SIGHUP, so a session logout or a terminal's Ctrl+C
// shuts ZEBO down the normal way (play log, resume data and DHT state saved). The handler only
// writes one byte to a socket; the quit happens on the GUI thread.
class QuitOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    static void handle(int signal);
    static int s_fds[2];
    QSocketNotifier* m_notifier = nullptr;
};
