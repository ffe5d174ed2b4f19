#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Single-instance guard: a shared-memory segment marks the running instance, a system
// semaphore serialises every attach, detach and create of it across processes.
class RunGuard
{
public:
    explicit RunGuard(const QString& key);
    ~RunGuard();

    bool isAnotherRunning();
    bool tryToRun();
    void release();
    // The name of the running instance's local socket, derived from the same key.
    QString channelName() const;

private:
    const QString m_key;
    const QString m_memLockKey;
    const QString m_sharedmemKey;

    QSharedMemory m_sharedMem;
    QSystemSemaphore m_memLock;

    Q_DISABLE_COPY(RunGuard)
};
