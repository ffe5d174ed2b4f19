#pragma once

#include <QByteArrayList>
#include <QObject>

class Bridge;
class Cache;
class CatalogueStore;
class CommandQueue;
class Torrent;
struct Paths;

// What the pages are fed from the back end: the browse list in parts, a programme's record, the
// cache folder's episodes and a folder's entries for the folder browser.
class PageFeeds : public QObject
{
    Q_OBJECT

public:
    PageFeeds(CatalogueStore& store, Cache& cache, Torrent& torrent, CommandQueue& queue, const Bridge& bridge,
              const Paths& paths, QObject* parent = nullptr);

    // True when the list goes in parts, one per turn of the event loop, and the queue goes on
    // after the last (its line stays at the head until then).
    bool browse();
    void program(const QString& id, const QString& episode);
    void cache();
    // "V" lists the mounted volumes.
    void folder(const QString& folder);

private:
    void feedBrowse(const QByteArrayList& parts, int i);

    CatalogueStore& m_store;
    Cache& m_cache;
    Torrent& m_torrent;
    CommandQueue& m_queue;
    const Bridge& m_bridge;
    const Paths& m_paths;
};
