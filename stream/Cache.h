#pragma once

#include <QFileInfo>
#include <QList>

// Bookkeeping of the cache directory: what it holds and its size limit.
class Cache
{
public:
    void setSize(int gigabytes) { m_size = gigabytes; }
    int size() const { return m_size; }

    // Rescans the cache directory.
    void updateCacheFiles();
    // Keeps the cache below its size limit.
    void checkCache();

    QList<QFileInfo> m_files;

private:
    int m_size = 0;
};
