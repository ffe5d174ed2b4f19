// .torrent files given from outside (the command line, the desktop's file handler, a second
// start): the bytes are written to a file and opened as the program opens such a file.
#include "FuzzBackEnd.h"
#include "stream/torrent/TorrentLink.h"

#include <QFile>
#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBackEnd* b = FuzzBackEnd::instance();
    const QString path = fuzzScratch() + QStringLiteral("/in.torrent");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    const TorrentLink link = TorrentLink::read(QUrl::fromLocalFile(path).toString());
    b->m_queue.lines().clear();
    b->m_opener.open(path);
    // A torrent that parsed is in the session now, with the search waiting on it: both are
    // forgotten, or every later input would run against a session of thousands of torrents.
    if (link.isValid())
        b->m_torrent.removeByHash(link.hash, true);
    b->m_playback.cancelPending();
    b->m_search.stop();
    b->settle();
    return 0;
}
