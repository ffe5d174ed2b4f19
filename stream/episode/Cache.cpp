/*
 * Keeps a list of cached files, latest use first, and trims the cache to a size limit.
 * updateCacheFiles builds the list from disk, add puts a file at the front, and checkCache adds up
 * sizes from the front, then removes whole torrents from the back through removeByHash. checkCache
 * works from the order and sizes held in the list, so the list has to be filled first.
 */
#include "stream/episode/Cache.h"

#include "bridge/Bridge.h"
#include "bridge/ObjectNames.h"
#include "bridge/Paths.h"
#include "stream/episode/Playback.h"
#include "storage/FileUtil.h"

#include <QDebug>
#include <QFile>

#include <algorithm>

namespace {

QDateTime lastUse(const QFileInfo& info)
{
    const QDateTime read = info.lastRead();
    const QDateTime modified = info.lastModified();
    return read.isValid() && read > modified ? read : modified;
}

} // namespace

Cache::Cache(const Paths& paths, const Bridge& bridge, const Playback& playback)
    : m_paths(paths)
    , m_bridge(bridge)
    , m_playback(playback)
{
}

bool Cache::compareByTime(const QFileInfo& a, const QFileInfo& b)
{
    // The swapped arguments sort the newest first; equal times give false both ways, as the sort
    // requires.
    return lastUse(b) < lastUse(a);
}

void Cache::updateCacheFiles()
{
    files.clear();
    if (!m_paths.cache.isEmpty())
        listFiles(m_paths.cache, files);
    std::stable_sort(files.begin(), files.end(), &Cache::compareByTime);
}

int Cache::find(const QString& path) const
{
    for (int i = 0; i < files.size(); ++i) {
        if (files.at(i).absoluteFilePath() == path)
            return i;
    }
    return -1;
}

void Cache::add(const QString& path)
{
    const int i = find(path);
    if (i < 0)
        files.prepend(QFileInfo(path));
    else
        files.move(i, 0);
}

void Cache::update(const QString& path)
{
    const int i = find(path);
    // QFileInfo caches what it has read, so a growing file would keep its old size in the list
    // without this.
    if (i >= 0)
        files[i].refresh();
}

void Cache::checkCache()
{
    if (limitGb <= 0)
        return;
    const QString streaming = m_playback.streamHash().toLower();
    qint64 totalMb = 0;
    qint64 keptMb = 0;
    int firstVictim = -1;
    for (int i = 0; i < files.size(); ++i) {
        keptMb = totalMb;
        // Each file is rounded down to whole megabytes and the sum to whole gigabytes: with a
        // limit of 10, a total of 10999 MB passes and 11000 MB makes this file the first victim.
        totalMb += files.at(i).size() / 1000000;
        if (totalMb / 1000 > limitGb) {
            firstVictim = i;
            break;
        }
    }
    if (firstVictim < 0)
        keptMb = totalMb;

    if (firstVictim >= 0) {
        // A copy, because removeByHash takes entries out of the list while this loop runs from the
        // oldest up.
        const QList<QFileInfo> victims = files.mid(firstVictim);
        for (int i = victims.size() - 1; i >= 0; --i) {
            const QFileInfo& victim = victims.at(i);
            if (find(victim.absoluteFilePath()) < 0)
                continue; // its torrent went with an earlier victim
            const QString hash = findHashFromPath(victim.absoluteFilePath(), m_paths.cache);
            // The episode being watched is never taken from under the player.
            if (!streaming.isEmpty() && hash.toLower() == streaming)
                continue;
            removeByHash(hash, true);
            qDebug() << "REMOVED FROM CACHE :" << victim.fileName();
        }
    }
    qDebug() << "TOTAL CACHE SIZE =" << keptMb / 1000 << " / " << limitGb << "GB";
}

void Cache::removeByHash(QString hash, bool deleteFiles)
{
    // An empty hash would turn the directory removed below into the cache directory itself.
    if (hash.size() != 40)
        return;
    // The entries are matched while their directories still exist: the hash lookup climbs
    // through existing directories only, and files in sub-folders would otherwise stay listed.
    for (int i = files.size() - 1; i >= 0; --i) {
        if (findHashFromPath(files.at(i).absolutePath(), m_paths.cache) == hash)
            files.removeAt(i);
    }
    if (deleteFiles)
        removeDir(m_paths.cache + QLatin1Char('/') + hash);
    // The history and resume entries go even when the files are kept.
    QFile::remove(m_paths.history + QLatin1Char('/') + hash);
    QFile::remove(m_paths.resume + QLatin1Char('/') + hash);
    m_bridge.callMethod(ObjectName::PageCache, QStringLiteral("del"), hash);
}
