#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

// A TCP relay that holds every chunk for a fixed time in each direction before passing it on:
// the round trip of a distant peer on loopback, where the kernel's netem is not to be had.
class DelayProxy : public QObject
{
    Q_OBJECT

public:
    DelayProxy(const QHostAddress& target, quint16 targetPort, int delayMs, QObject* parent = nullptr);

    bool listen(const QHostAddress& address);
    quint16 port() const { return m_server.serverPort(); }
    // The relay's own end towards the target binds to this address (one of 127/8 other than the
    // client's, so the target can tell the relay from the client).
    void setSource(const QHostAddress& address) { m_source = address; }
    // Connections accepted so far.
    int connections() const { return m_connections; }
    // Closes every relayed connection now, both ends.
    void dropAll();

private:
    void accept();

    QTcpServer m_server;
    QHostAddress m_target;
    quint16 m_targetPort;
    int m_delayMs;
    int m_connections = 0;
    QHostAddress m_source;
};
