#pragma once

#include <QObject>
#include <QString>

// Pairs two instances on the local network as remote control and receiver, and sends the
// one-line usage statistics.
class Remote : public QObject
{
    Q_OBJECT

public:
    void setChannel(int channel) { m_channel = channel; }
    int channel() const { return m_channel; }
    void broadcast(QString message);
    void sendStats(QString text);

private:
    int m_channel = 0;
};
