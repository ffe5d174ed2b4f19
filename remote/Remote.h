#pragma once

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUdpSocket>

class Bridge;

// Pairs two instances on the local network as remote control and receiver, on channels 1 to 3,
// with one-line UDP datagrams "channel|verb[|argument]..."; also sends the one-line usage
// statistics to the statistics host.
class Remote : public QObject
{
    Q_OBJECT

public:
    // Received datagrams steer the interface through the bridge (none: they are only logged).
    explicit Remote(const Bridge* bridge = nullptr);

    void setChannel(int value);
    QString channel() const { return m_channel; }
    bool receiving() const { return m_receiving; }
    void broadcast(QString message);
    void sendStats(QString text);

    // Whether a datagram from this address may steer the program: loopback, or an address of a
    // network this machine is directly attached to.
    static bool isNeighbour(const QHostAddress& sender);
    // The fields of a received "show" are used in file paths and the search: a 40-digit hash, and
    // an id and episode that cannot leave their directory.
    static bool isSafeShow(const QStringList& fields);
    // One received datagram, as readyRead() hands it on.
    void receive(QByteArray data, const QHostAddress& sender);

    // The user's answer to the pairing question about a sender: a paired sender is remembered
    // in the settings, a refused one is not asked about again in this run.
    void pair(const QHostAddress& sender);
    void refuse(const QHostAddress& sender);

    enum class Pairing {
        Unknown, // never answered: its first command asks the user
        Asking,  // the question about it is open
        Paired,  // its commands act
        Refused, // refused in this run: its datagrams are dropped
    };
    Pairing pairing(const QHostAddress& sender) const;

signals:
    // A paired sender asks for this episode to be found and played.
    void showRequested(const QString& id, const QString& episode, const QString& date, const QString& hash);

public slots:
    void readyRead();
    void lookedUp(QHostInfo host);

private:
    void dispatch(const QStringList& f);
    // Whether the datagram's fields are a command this receiver would act on (or a sender
    // announcing its channel): only those ask the user about an unknown sender.
    static bool isCommand(const QStringList& f);
    static QString addressText(const QHostAddress& sender);
    void ask(const QHostAddress& sender);
    const Bridge* m_bridge;

    QUdpSocket m_socket;
    QHostAddress m_localAddress;
    QString m_channel = QStringLiteral("0");
    bool m_receiving = false;
    QHostAddress m_statsAddress;
    // The sender the pairing question is open about, one at a time; empty when none is.
    QString m_asking;
    QSet<QString> m_refused;
};
