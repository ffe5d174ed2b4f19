/*
 * Keeps a path-to-entry map behind one mutex, which add(), remove() and lookup() each hold
 * throughout.
 */
#include "stream/torrent/StreamRegistry.h"

#include <QHash>
#include <QMutex>

namespace {
QMutex mutex;
QHash<QString, StreamRegistry::Entry>& entries()
{
    static QHash<QString, StreamRegistry::Entry> map;
    return map;
}
} // namespace

void StreamRegistry::add(const QString& path, const Entry& entry)
{
    QMutexLocker lock(&mutex);
    entries().insert(path, entry);
}

void StreamRegistry::remove(const QString& path)
{
    QMutexLocker lock(&mutex);
    entries().remove(path);
}

bool StreamRegistry::lookup(const QString& path, Entry* entry)
{
    QMutexLocker lock(&mutex);
    auto it = entries().constFind(path);
    if (it == entries().constEnd())
        return false;
    // Copied out under the lock, so a later remove() leaves the caller's entry intact; a null
    // entry merely tests for presence.
    if (entry)
        *entry = it.value();
    return true;
}
