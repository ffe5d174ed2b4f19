// Remote-control datagrams from a neighbour, to an instance receiving on channel 1.
#include "FuzzBackEnd.h"

#include <QHostAddress>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBackEnd* b = FuzzBackEnd::instance();
    // A sender the user paired: its datagrams reach every command.
    static const bool paired = [b] {
        b->m_remote.pair(QHostAddress(QHostAddress::LocalHost));
        return true;
    }();
    Q_UNUSED(paired)
    b->m_remote.setChannel(-1);
    b->m_remote.receive(QByteArray(reinterpret_cast<const char*>(data), int(size)),
                        QHostAddress(QHostAddress::LocalHost));
    b->m_search.stop();
    b->settle();
    return 0;
}
