#include "app/RunGuard.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isPrivateFolder(const QByteArray& path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

} // namespace

RunGuard::RunGuard(const QString& key)
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty()) {
        qWarning() << "RUN GUARD: no private runtime folder; running without the single-instance guard";
        return;
    }
    // The display is part of the name so that one user's sessions on two displays each keep
    // their own instance; hashed, as a display name may hold characters a file name should not.
    const QByteArray session = QCryptographicHash::hash((key + QLatin1Char('\n') + sessionName()).toUtf8(),
                                                        QCryptographicHash::Sha1)
                                   .toHex()
                                   .left(12);
    m_base = folder + QLatin1Char('/') + QStringLiteral("zebo-") + QString::fromLatin1(session);
}

RunGuard::~RunGuard()
{
    release();
}

QString RunGuard::runtimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (isPrivateFolder(xdg))
        return QFile::decodeName(xdg);
    const QByteArray fallback = QFile::encodeName(QDir::tempPath()) + "/zebo-" + QByteArray::number(::getuid());
    // A folder someone else made under this name first is not used: lstat above checks the
    // owner and the mode, and refuses a link in its place.
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder(fallback) ? QFile::decodeName(fallback) : QString();
}

QString RunGuard::sessionName()
{
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (!wayland.isEmpty())
        return QStringLiteral("wayland:") + QString::fromLocal8Bit(wayland);
    return QStringLiteral("x11:") + QString::fromLocal8Bit(qgetenv("DISPLAY"));
}

int RunGuard::openLock() const
{
    const QByteArray path = QFile::encodeName(m_base + QStringLiteral(".lock"));
    return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool RunGuard::isAnotherRunning()
{
    if (m_fd >= 0 || m_base.isEmpty())
        return false;
    const int fd = openLock();
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // closing drops a lock this call took
    return held;
}

bool RunGuard::tryToRun()
{
    if (m_fd >= 0 || m_base.isEmpty())
        return true;
    const int fd = openLock();
    if (fd < 0) {
        qWarning() << "RUN GUARD: cannot open the lock file; running without the single-instance guard";
        m_base.clear();
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void RunGuard::release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

QString RunGuard::channelName() const
{
    return m_base.isEmpty() ? QString() : m_base + QStringLiteral(".socket");
}
