#pragma once

#include <QFileInfo>
#include <QList>
#include <QObject>

class Bridge;
class Playback;
struct Paths;

// Bookkeeping of the cache directory: every file under it, most recently read first, kept below
// the user's size limit by deleting whole torrents from the least recently read end.
class Cache : public QObject
{
    Q_OBJECT

public:
    Cache(const Paths& paths, const Bridge& bridge, const Playback& playback);

    void setSize(int gigabytes) { limitGb = gigabytes; }
    int size() const { return limitGb; }

    void updateCacheFiles();
    int find(const QString& path) const;
    void add(const QString& path);
    void update(const QString& path);
    void checkCache();
    void removeByHash(QString hash, bool deleteFiles);

    // Most recent first. File systems mounted with relatime or noatime do not keep reliable
    // read times, so the later of the read and modification times stands for the last use.
    static bool compareByTime(const QFileInfo& a, const QFileInfo& b);

    int limitGb = 0;
    QList<QFileInfo> files;

private:
    const Paths& m_paths;
    const Bridge& m_bridge;
    const Playback& m_playback;
};
