#pragma once

#include <QString>

// Single-instance guard, one per user and display session: an advisory lock on a file in the
// user's private runtime folder marks the running instance. The kernel drops the lock with the
// process, so a crashed instance leaves nothing that blocks the next start, and another user's
// instance (another runtime folder) never meets this one.
class RunGuard
{
public:
    explicit RunGuard(const QString& key);
    ~RunGuard();

    bool isAnotherRunning();
    bool tryToRun();
    void release();
    // The full path of the running instance's local socket, beside the lock; empty where no
    // private folder could be had (then there is no guard and no hand-over either).
    QString channelName() const;

    // The user's private runtime folder: XDG_RUNTIME_DIR when it is a folder of this user's
    // that nobody else may enter, otherwise a folder of that kind made in the temporary folder
    // under a name with the user id; empty when neither can be had.
    static QString runtimeFolder();
    // The display session this process belongs to (Wayland or X11 display name, or none).
    static QString sessionName();

private:
    int openLock() const;

    QString m_base;
    int m_fd = -1;

    Q_DISABLE_COPY(RunGuard)
};
