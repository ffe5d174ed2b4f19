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

private:
    void accept();

    QTcpServer m_server;
    QHostAddress m_target;
    quint16 m_targetPort;
    int m_delayMs;
};
