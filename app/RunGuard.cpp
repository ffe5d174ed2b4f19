#include "app/RunGuard.h"

#include <QCryptographicHash>

namespace {

QString derive(const QString& key, const QString& suffix)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(key.toUtf8());
    hash.addData(suffix.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

RunGuard::RunGuard(const QString& key)
    : m_key(key)
    , m_memLockKey(derive(key, QStringLiteral("_memLockKey")))
    , m_sharedmemKey(derive(key, QStringLiteral("_sharedmemKey")))
    , m_sharedMem(m_sharedmemKey)
    , m_memLock(m_memLockKey, 1, QSystemSemaphore::Open)
{
    m_memLock.acquire();
    {
        // Attaching and detaching again drops a segment that a crashed instance left
        // behind, as soon as nobody else holds it.
        QSharedMemory fix(m_sharedmemKey);
        fix.attach();
    }
    m_memLock.release();
}

RunGuard::~RunGuard()
{
    release();
}

bool RunGuard::isAnotherRunning()
{
    if (m_sharedMem.isAttached())
        return false;

    m_memLock.acquire();
    const bool isRunning = m_sharedMem.attach();
    if (isRunning)
        m_sharedMem.detach();
    m_memLock.release();
    return isRunning;
}

bool RunGuard::tryToRun()
{
    if (!m_sharedMem.isAttached()) {
        m_memLock.acquire();
        const bool attached = m_sharedMem.attach();
        if (attached)
            m_sharedMem.detach();
        m_memLock.release();
        if (attached)
            return false;
    }

    m_memLock.acquire();
    const bool created = m_sharedMem.create(8);
    m_memLock.release();
    if (!created) {
        release();
        return false;
    }
    return true;
}

void RunGuard::release()
{
    m_memLock.acquire();
    if (m_sharedMem.isAttached())
        m_sharedMem.detach();
    m_memLock.release();
}

QString RunGuard::channelName() const
{
    return derive(m_key, QStringLiteral("_channelKey"));
}
