/*
 * Steers the interface from datagrams and sends datagrams out, all through one UDP socket bound to
 * the remote-control port. An incoming datagram goes through readyRead(), receive() and
 * dispatch(): receive() checks channel, role and sender, and dispatch() turns the verb into a
 * bridge property, a method call or the showRequested signal. setChannel() sets the channel and
 * the role that receive() tests. Statistics leave by the same socket, but only once lookedUp() has
 * stored an address.
 */
#include "remote/Remote.h"

#include "bridge/Bridge.h"
#include "bridge/ObjectNames.h"
#include "deployment/Deployment.h"
#include "storage/FileUtil.h"

#include <QDebug>
#include <QNetworkInterface>
#include <QRegularExpression>

Remote::Remote(const Bridge* bridge)
    : m_bridge(bridge)
{
    // With several interfaces, the last non-loopback IPv4 address listed is the one kept.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            m_localAddress = address;
    }
    qDebug() << "Local Address :" << m_localAddress.toString();
    m_socket.bind(QHostAddress::AnyIPv4, Deployment::remotePort());
    connect(&m_socket, &QUdpSocket::readyRead, this, &Remote::readyRead);
    const QString host = Deployment::statsHost();
    if (!host.isEmpty())
        QHostInfo::lookupHost(host, this, SLOT(lookedUp(QHostInfo)));
}

// The sign carries the role: -2 means receiving on channel "2", 2 means channel "2" without
// receiving. Zero does not receive either.
void Remote::setChannel(int value)
{
    m_receiving = value < 0;
    m_channel = QString::number(value < 0 ? -value : value);
}

// The message already holds the verb and its arguments: on channel "2", "volume|0.5" goes out as
// "2|volume|0.5", which receive() splits again at the bars.
void Remote::broadcast(QString message)
{
    m_socket.writeDatagram((m_channel + QLatin1Char('|') + message).toUtf8(),
                           QHostAddress(Deployment::broadcastAddress()), Deployment::remotePort());
}

void Remote::sendStats(QString text)
{
    // Null until the lookup has succeeded, and for good when no statistics host is set; a text
    // sent before that is dropped, not queued.
    if (m_statsAddress.isNull())
        return;
    m_socket.writeDatagram(text.toUtf8(), m_statsAddress, Deployment::statsPort());
}

void Remote::lookedUp(QHostInfo host)
{
    if (host.error() != QHostInfo::NoError) {
        qDebug() << "Lookup failed:" << host.errorString();
        return;
    }
    // Each pass overwrites the one before, so the last address of the answer is used.
    for (const QHostAddress& address : host.addresses()) {
        m_statsAddress = address;
        qDebug() << "Found address:" << address.toString();
    }
}

bool Remote::isNeighbour(const QHostAddress& sender)
{
    const QHostAddress v4(sender.toIPv4Address());
    const QHostAddress address = sender.protocol() == QAbstractSocket::IPv6Protocol && !v4.isNull() ? v4 : sender;
    if (address.isLoopback())
        return true;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            // A negative prefix length means the netmask is unknown, so such an entry cannot vouch
            // for a sender.
            if (entry.prefixLength() >= 0 && address.isInSubnet(entry.ip(), entry.prefixLength()))
                return true;
        }
    }
    return false;
}

bool Remote::isSafeShow(const QStringList& f)
{
    static const QRegularExpression hash(QStringLiteral("^[0-9a-fA-F]{40}$"));
    const auto safe = [](const QString& s) {
        return !s.isEmpty() && !s.contains(QLatin1Char('/')) && !s.contains(QLatin1Char('\\'))
               && s != QLatin1String(".") && !s.contains(QLatin1String(".."));
    };
    // The size is tested first because at(2) to at(4) rely on it. Capital hex digits pass here;
    // dispatch() lowers them.
    return f.size() == 6 && hash.match(f.at(2)).hasMatch() && safe(f.at(3)) && safe(f.at(4));
}

void Remote::readyRead()
{
    // One signal may stand for several datagrams, and Qt does not signal again while one is left
    // unread, so the queue is drained.
    while (m_socket.hasPendingDatagrams()) {
        QByteArray data(int(m_socket.pendingDatagramSize()), Qt::Uninitialized);
        QHostAddress sender;
        const qint64 size = m_socket.readDatagram(data.data(), data.size(), &sender);
        if (size < 0)
            continue;
        data.truncate(int(size));
        receive(data, sender);
    }
}

void Remote::receive(QByteArray data, const QHostAddress& sender)
{
    const int zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    const QStringList f = QString::fromUtf8(data).split(QLatin1Char('|'));
    qDebug().noquote() << "Datagram From :" << sender.toString() << f.join(QLatin1Char('|'));
    // The role test also makes a sender ignore its own broadcasts. These cheap tests come before
    // isNeighbour(), which lists the network interfaces.
    if (f.size() < 2 || f.at(0) != m_channel || !m_receiving)
        return;
    if (!isNeighbour(sender)) {
        qDebug() << "DATAGRAM REFUSED:" << sender.toString();
        return;
    }
    dispatch(f);
}

void Remote::dispatch(const QStringList& f)
{
    const Bridge* b = m_bridge;
    if (!b)
        return;
    const QString& verb = f.at(1);
    // The field count is part of each match: "2|volume" without a value fits no branch but the
    // button lookup, which does not know it, and is ignored.
    if (f.size() == 6 && verb == QLatin1String("show")) {
        if (!isSafeShow(f)) {
            qDebug() << "SHOW REFUSED:" << f;
            return;
        }
        // The datagram carries hash, id, episode, date; the signal takes the hash last. It is
        // lowered because the search's validHash() accepts small letters only.
        emit showRequested(f.at(3), f.at(4), f.at(5), f.at(2).toLower());
    } else if (f.size() == 3 && verb == QLatin1String("volume")) {
        b->setProperty(ObjectName::Volume, QStringLiteral("m_value"), f.at(2).toDouble());
    } else if (f.size() == 3 && verb == QLatin1String("position")) {
        // The value is set first, so the method called next finds it in place.
        b->setProperty(ObjectName::Position, QStringLiteral("m_value"), f.at(2).toDouble());
        b->callMethod(ObjectName::Position, QStringLiteral("m_pressedChanged"));
    } else if (f.size() == 3 && verb == QLatin1String("tab")) {
        b->setProperty(ObjectName::MainTab, QStringLiteral("m_currentIndex"), f.at(2).toInt());
    } else if (f.size() == 2) {
        static const QHash<QString, QString> buttons{{QStringLiteral("play"), ObjectName::Play},
                                                     {QStringLiteral("forward"), ObjectName::Forward},
                                                     {QStringLiteral("backward"), ObjectName::Backward},
                                                     {QStringLiteral("fullscreen"), ObjectName::FullScreen},
                                                     {QStringLiteral("program"), ObjectName::Program}};
        // Without this test an unknown verb would call "clicked" on an empty object name.
        if (buttons.contains(verb))
            b->callMethod(buttons.value(verb), QStringLiteral("clicked"));
    }
}
