#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests and tools: fixed responses by path (a route
// given with a query matches that query only, one without matches any), a request log, and
// paths that never answer. One request per connection.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool hang = false; // accept and never answer
        int delayMs = 0;   // answer this long after the request arrived
        // A generated body of this many bytes instead of body, announced by its length and
        // written only as fast as the client takes it; -1: one without end and without length.
        qint64 streamBytes = 0;
        // The body one byte at a time, this long apart: a server that is slow but never silent.
        int trickleMs = 0;
    };

    explicit HttpServer(QObject* parent = nullptr);
    ~HttpServer() override;
    bool listen(quint16 port = 0, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    quint16 port() const;
    QString base() const; // "http://<address>:<port>"

    void route(const QString& path, const Response& response);
    void route(const QString& path, const QByteArray& body, int status = 200);
    void redirect(const QString& path, const QString& location, int status = 301);

    // Called for paths without a fixed route; may be left empty (404).
    std::function<Response(const QString& pathAndQuery)> handler;

    QStringList requests;              // path and query of every request, in arrival order
    QList<QByteArray> userAgents;      // the User-Agent header of each request

private slots:
    void accept();

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QString, Response> m_routes;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
