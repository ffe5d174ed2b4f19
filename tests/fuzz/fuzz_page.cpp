// Result pages, scanned for the first magnet link.
#include "search/Search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Search::magnetHash(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
