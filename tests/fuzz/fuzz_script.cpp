// Server scripts: any text as the "init" or "update" script.
#include "FuzzBackEnd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBackEnd* b = FuzzBackEnd::instance();
    if (size < 1)
        return 0;
    // Two waits hold the queue: the script's own completion takes one, and the lines it issues
    // (catalogue torrents, banner downloads) stay queued instead of reaching the network.
    b->m_queue.lines() = QStringList{QStringLiteral("wait"), QStringLiteral("wait")};
    const QString kind = (data[0] & 1) ? QStringLiteral("init") : QStringLiteral("update");
    b->script(QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, int(size) - 1), kind);
    b->settle();
    return 0;
}
