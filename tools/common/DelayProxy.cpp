/*
 * Relays TCP connections with a fixed delay. Each accepted client gets a link that opens its own
 * connection to the target and queues what either end sends, stamped with the time it is due. One
 * single-shot timer per link, running on the link's own clock, writes out whatever has come due
 * and is then armed for the next chunk.
 */
#include "DelayProxy.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQueue>
#include <QTcpSocket>
#include <QTimer>

namespace {

// One relayed connection: both sockets and what is on its way in each direction. It owns the
// sockets, and it goes (with them) once either end has closed and the last chunk was due.
class Link : public QObject
{
public:
    Link(QTcpSocket* down, const QHostAddress& target, quint16 port, int delayMs, const QHostAddress& source,
         QObject* parent)
        : QObject(parent)
        , m_down(down)
        , m_up(new QTcpSocket(this))
        , m_delayMs(delayMs)
    {
        m_clock.start();
        // Reparenting takes the socket from the server, so it is deleted together with the link.
        m_down->setParent(this);
        m_toUp.to = m_up;
        m_toDown.to = m_down;
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Link::drain);
        connect(m_down, &QTcpSocket::readyRead, this, [this] { take(m_down, m_toUp); });
        connect(m_up, &QTcpSocket::readyRead, this, [this] { take(m_up, m_toDown); });
        connect(m_down, &QTcpSocket::disconnected, this, &Link::close);
        connect(m_up, &QTcpSocket::disconnected, this, &Link::close);
        if (!source.isNull())
            m_up->bind(source);
        m_up->connectToHost(target, port);
    }

    ~Link() override
    {
        // The sockets' own teardown must not call back into a half-destroyed link.
        m_down->disconnect(this);
        m_up->disconnect(this);
    }

private:
    struct Lane
    {
        QTcpSocket* to = nullptr;
        // Due time in milliseconds on m_clock, with the bytes. The delay is constant, so the head
        // is due first.
        QQueue<QPair<qint64, QByteArray>> chunks;
    };

    void take(QTcpSocket* from, Lane& lane)
    {
        lane.chunks.enqueue({m_clock.elapsed() + m_delayMs, from->readAll()});
        schedule();
    }

    void schedule()
    {
        qint64 due = -1;
        for (const Lane* lane : {&m_toUp, &m_toDown}) {
            if (!lane->chunks.isEmpty() && (due < 0 || lane->chunks.head().first < due))
                due = lane->chunks.head().first;
        }
        if (due < 0) {
            // Deferred, because this can run inside a signal of a socket the link owns.
            if (m_closing)
                deleteLater();
            return;
        }
        // A running timer can stay as it is, since a later chunk is never due earlier. With a 20
        // ms delay, chunks read at 100 and 105 are due at 120 and 125: the timer fires for the
        // first, and drain() arms it again for the remaining 5 ms.
        if (!m_timer.isActive())
            m_timer.start(int(qMax<qint64>(0, due - m_clock.elapsed())));
    }

    void drain()
    {
        const qint64 now = m_clock.elapsed();
        for (Lane* lane : {&m_toUp, &m_toDown}) {
            while (!lane->chunks.isEmpty() && lane->chunks.head().first <= now)
                lane->to->write(lane->chunks.dequeue().second);
        }
        schedule();
    }

    void close()
    {
        m_closing = true;
        schedule();
    }

    QTcpSocket* m_down;
    QTcpSocket* m_up;
    const int m_delayMs;
    QElapsedTimer m_clock;
    QTimer m_timer;
    Lane m_toUp;
    Lane m_toDown;
    bool m_closing = false;
};

} // namespace

DelayProxy::DelayProxy(const QHostAddress& target, quint16 targetPort, int delayMs, QObject* parent)
    : QObject(parent)
    , m_target(target)
    , m_targetPort(targetPort)
    , m_delayMs(delayMs)
{
    connect(&m_server, &QTcpServer::newConnection, this, &DelayProxy::accept);
}

bool DelayProxy::listen(const QHostAddress& address)
{
    // Port 0 lets the system pick a free port, which port() then reports.
    return m_server.listen(address, 0);
}

void DelayProxy::accept()
{
    // One signal can stand for several waiting connections.
    while (QTcpSocket* down = m_server.nextPendingConnection()) {
        ++m_connections;
        new Link(down, m_target, m_targetPort, m_delayMs, m_source, this);
    }
}

void DelayProxy::dropAll()
{
    // The links are the proxy's only children.
    const QObjectList links = children();
    // Works on a copy, because each deleted link removes itself from children(). Chunks still held
    // are dropped.
    qDeleteAll(links);
}
