// What a second start (or anyone who can reach the socket) writes to the running instance's
// channel, through a real local socket, handed on as the running instance hands it on.
#include "FuzzBackEnd.h"
#include "app/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBackEnd* b = FuzzBackEnd::instance();
    static InstanceChannel* channel = [b] {
        auto* c = new InstanceChannel(fuzzScratch() + QStringLiteral("/instance"));
        c->listen();
        QObject::connect(c, &InstanceChannel::received, b,
                         [b](const QString& link) { b->command(QStringLiteral("open|link|") + link); });
        return c;
    }();
    auto* server = channel->findChild<QLocalServer*>();

    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    // The sender's side: what it would make of the same text as its argument.
    InstanceChannel::normalised(QString::fromUtf8(bytes));

    b->m_queue.lines().clear();
    QLocalSocket socket;
    socket.connectToServer(fuzzScratch() + QStringLiteral("/instance"));
    if (!socket.waitForConnected(2000))
        return 0;
    socket.write(bytes);
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    // Until the running side has read what was written and let its end of the socket go.
    const QDeadlineTimer deadline(5000);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (server && !server->findChildren<QLocalSocket*>().isEmpty() && !deadline.hasExpired());
    b->m_playback.cancelPending();
    b->m_search.stop();
    b->settle();
    return 0;
}
