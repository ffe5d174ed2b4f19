// Result pages, scanned for the first magnet link, which is then read as a link.
#include "search/Search.h"
#include "stream/torrent/TorrentLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TorrentLink::read(Search::firstMagnet(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size))));
    return 0;
}
