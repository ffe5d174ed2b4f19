// Command lines as the interface and the services send them to the dispatcher.
#include "FuzzBackEnd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBackEnd* b = FuzzBackEnd::instance();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    // Lines that leave the process or its profile (network requests, a new cache location
    // anywhere, quitting, the upgrade image, the torrent session, the display keep-alive) are
    // not the dispatcher's parsing and would make runs slow or unrepeatable.
    static const QStringList outside{"get", "download", "set", "upgrade", "quit", "torrent", "monitor",
                                     "search", "keepalive", "wait", "last"};
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (outside.contains(line.section(QLatin1Char('|'), 0, 0)))
            continue;
        b->m_queue.lines().clear();
        b->command(line);
    }
    b->settle();
    return 0;
}
