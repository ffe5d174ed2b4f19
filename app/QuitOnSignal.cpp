/*
 * Turns a signal into a normal quit through a socket pair: handle() writes a byte to one end, and
 * a notifier on the other end wakes the event loop. The descriptors are static because a signal
 * handler has no object, so only one instance may exist at a time.
 */
#include "app/QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

int QuitOnSignal::s_fds[2] = {-1, -1};

QuitOnSignal::QuitOnSignal(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_fds) != 0)
        return;
    m_notifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [] {
        char byte;
        if (::read(s_fds[1], &byte, 1) > 0)
            QCoreApplication::quit();
    });
    // Installed last, so handle() finds both descriptors open.
    struct sigaction action = {};
    action.sa_handler = &QuitOnSignal::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal()
{
    // The default actions return before the descriptors close, so handle() is not entered with
    // closed ones.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, SIG_DFL);
    for (int& fd : s_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void QuitOnSignal::handle(int)
{
    const char byte = 1;
    if (::write(s_fds[0], &byte, 1) < 0) {
        // nothing more can be done inside a signal handler
    }
}
