/*
 * Refills m_files from the back end's cache path, or leaves it empty without one.
 */
#include "stream/Cache.h"

#include "backend/BackEnd.h"
#include "storage/FileUtil.h"

void Cache::updateCacheFiles()
{
    m_files.clear();
    if (B() && !B()->m_pathCache.isEmpty())
        listFiles(B()->m_pathCache, m_files);
}

void Cache::checkCache()
{
}
