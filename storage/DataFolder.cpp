/*
 * Probes the profile's folders in order and stops at the first that cannot be written. The timer
 * runs this same check, which starts the polling on a failure and ends it on success. Since the
 * state begins as writable, a good first check emits nothing.
 */
#include "storage/DataFolder.h"

#include "bridge/Paths.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <unistd.h>

DataFolder::DataFolder(const Paths& paths, QObject* parent)
    : QObject(parent)
    , m_paths(paths)
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &DataFolder::check);
}

bool DataFolder::check()
{
    // access() asks the kernel, which also answers for a read-only mount (even to root), where
    // the permission bits alone would say yes.
    QString blocked;
    for (const QString& folder : {m_paths.data, m_paths.history, m_paths.program, m_paths.download, m_paths.resume}) {
        if (folder.isEmpty())
            continue;
        if (!QDir(folder).exists())
            QDir().mkpath(folder);
        // Creating a file in a folder takes search permission besides write; a folder mkpath()
        // could not make fails here too.
        if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
            blocked = folder;
            break;
        }
    }
    const bool writable = blocked.isEmpty();
    m_blocked = blocked;
    if (writable)
        m_poll.stop();
    else if (!m_poll.isActive())
        m_poll.start();
    if (writable != m_writable) {
        m_writable = writable;
        if (writable)
            qInfo().noquote() << "DATA FOLDER WRITABLE AGAIN" << m_paths.data;
        else
            qWarning().noquote() << "DATA FOLDER NOT WRITABLE" << blocked;
        emit changed(writable);
    }
    return writable;
}
