/*
 * Answers HTTP requests from a table of prepared responses, driven by socket signals. accept()
 * ties each new connection to serve(), which gathers bytes per socket in m_buffers until the
 * header is complete, logs the request and picks a response. The answer then goes out at once,
 * late, byte by byte or as a generated stream. Routes are looked up per request, so they may
 * change while the server listens.
 */
#include "HttpServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

HttpServer::HttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::accept);
}

HttpServer::~HttpServer()
{
    // Open connections go before the members their handlers use.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) {
        // m_server is declared first and so destroyed last; left to it, its child sockets would
        // outlive m_buffers, which the disconnected handler uses.
        disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
}

bool HttpServer::listen(quint16 port, const QHostAddress& address)
{
    return m_server.listen(address, port);
}

quint16 HttpServer::port() const
{
    return m_server.serverPort();
}

QString HttpServer::base() const
{
    return QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(port());
}

void HttpServer::route(const QString& path, const Response& response)
{
    m_routes.insert(path, response);
}

void HttpServer::route(const QString& path, const QByteArray& body, int status)
{
    Response r;
    r.status = status;
    r.body = body;
    m_routes.insert(path, r);
}

void HttpServer::redirect(const QString& path, const QString& location, int status)
{
    Response r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Location"), location.toUtf8()));
    m_routes.insert(path, r);
}

void HttpServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // The socket is still emitting its signal here, so it may only be deleted once control
            // is back in the event loop.
            socket->deleteLater();
        });
    }
}

static QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

void HttpServer::serve(QTcpSocket* socket)
{
    // A header may arrive in several pieces; each readyRead adds to the same buffer until the
    // blank line shows up.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;

    // Splitting at '\n' leaves a '\r' on each line, which trimmed() takes off. value() gives an
    // empty string for a malformed request line instead of reading out of range.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QString target = QString::fromUtf8(requestLine.value(1));
    QByteArray agent;
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("user-agent:"))
            agent = line.mid(11).trimmed();
    }
    buffer.clear();
    // Both lists grow together, so one index means the same request in each; a missing User-Agent
    // adds an empty entry.
    requests << target;
    userAgents << agent;

    Response response;
    // For "/search?q=a" the exact route is tried first, then "/search", then the handler.
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    if (m_routes.contains(target))
        response = m_routes.value(target);
    else if (m_routes.contains(path))
        response = m_routes.value(path);
    else if (handler)
        response = handler(target);
    else
        response.status = 404;
    // The request is already logged; the connection stays open until the client or the destructor
    // ends it.
    if (response.hang)
        return;

    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                     + reason(response.status) + "\r\n";
    for (const auto& h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    // Streaming is tested first and so wins over trickleMs, delayMs and body.
    if (response.streamBytes != 0) {
        if (response.streamBytes > 0)
            out += "Content-Length: " + QByteArray::number(response.streamBytes) + "\r\n";
        out += "Connection: close\r\n\r\n";
        socket->write(out);
        // Topped up as the client drains the socket: the server itself holds little.
        auto left = std::make_shared<qint64>(response.streamBytes);
        // The counter is shared because the connected copy and the direct call below must count
        // down together. Refilling stops at 256 KiB queued; 100000 bytes go out as 65536 and then
        // 34464.
        const auto pump = [socket, left] {
            static const QByteArray chunk(64 * 1024, 'x');
            while (*left != 0 && socket->bytesToWrite() < 4 * chunk.size()) {
                const qint64 n = *left < 0 ? chunk.size() : qMin<qint64>(*left, chunk.size());
                socket->write(chunk.constData(), n);
                if (*left > 0)
                    *left -= n;
            }
            if (*left == 0 && socket->state() == QAbstractSocket::ConnectedState)
                socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
        return;
    }
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (response.trickleMs > 0) {
        socket->write(out);
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<int>(0);
        const QByteArray body = response.body;
        // A five-byte body takes five ticks, and the sixth closes the connection.
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body] {
            if (*sent < body.size()) {
                socket->write(body.constData() + (*sent)++, 1);
            } else {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(response.trickleMs);
        return;
    }
    out += response.body;
    if (response.delayMs > 0) {
        // With the socket as context, the pending answer is dropped if the socket is deleted
        // first.
        QTimer::singleShot(response.delayMs, socket, [socket, out] {
            socket->write(out);
            socket->disconnectFromHost();
        });
        return;
    }
    socket->write(out);
    socket->disconnectFromHost();
}
