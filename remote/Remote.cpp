/*
 * Listens on one UDP socket for remote control datagrams and sends commands and statistics through
 * the same socket. A datagram passes from readyRead() to receive(), which checks channel,
 * neighbourhood and pairing in that order before dispatch() turns it into property changes, calls
 * or a signal. An unknown sender's first command opens a question on the busy overlay through
 * ask(), and pair() or refuse() records the answer. Pairings live in the settings, while refusals
 * and the open question live in the object.
 */
#include "remote/Remote.h"

#include "bridge/Bridge.h"
#include "bridge/ObjectNames.h"
#include "deployment/Deployment.h"
#include "storage/FileUtil.h"

#include <QDebug>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSettings>

namespace {
// The senders the user paired, by address.
const QString kPairedKey = QStringLiteral("remotePaired");

// ask() sets this text as the overlay's OK action and pairing() compares against it to tell
// whether the question on screen is still its own, so both must build it here.
QString allowAction(const QString& address)
{
    return QStringLiteral("pairing;allow;") + address;
}
} // namespace

// The host lookup is asynchronous: until lookedUp() has stored an address, or when no statistics
// host is set, sendStats() sends nothing.
Remote::Remote(const Bridge* bridge)
    : m_bridge(bridge)
{
    // With several matching interfaces the last one listed wins.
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

// The sign carries the role and the size the channel: -2 receives on channel "2", 2 sends on
// channel "2", and 0 gives channel "0" without receiving.
void Remote::setChannel(int value)
{
    m_receiving = value < 0;
    m_channel = QString::number(value < 0 ? -value : value);
}

// The channel goes in front, so "play" on channel 2 leaves as "2|play", the form receive() splits
// again.
void Remote::broadcast(QString message)
{
    m_socket.writeDatagram((m_channel + QLatin1Char('|') + message).toUtf8(),
                           QHostAddress(Deployment::broadcastAddress()), Deployment::remotePort());
}

void Remote::sendStats(QString text)
{
    // Text sent before the address is known is dropped, not queued.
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
    // Each address overwrites the one before, so the last one in the answer is used. A failed
    // lookup returns earlier and leaves m_statsAddress as it was.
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
            if (entry.prefixLength() >= 0 && address.isInSubnet(entry.ip(), entry.prefixLength()))
                return true;
        }
    }
    return false;
}

// The fields are channel, verb, hash, id, episode and date. A '|' inside one of them changes the
// count, so the datagram is refused.
bool Remote::isSafeShow(const QStringList& f)
{
    static const QRegularExpression hash(QStringLiteral("^[0-9a-fA-F]{40}$"));
    // Both kinds of slash are refused whatever the platform, and ".." anywhere in the text, so
    // "a..b" fails as well.
    const auto safe = [](const QString& s) {
        return !s.isEmpty() && !s.contains(QLatin1Char('/')) && !s.contains(QLatin1Char('\\'))
               && s != QLatin1String(".") && !s.contains(QLatin1String(".."));
    };
    return f.size() == 6 && hash.match(f.at(2)).hasMatch() && safe(f.at(3)) && safe(f.at(4));
}

void Remote::readyRead()
{
    // Everything pending is read in one go: QUdpSocket does not signal again for the next datagram
    // while one is left unread.
    while (m_socket.hasPendingDatagrams()) {
        QByteArray data(int(m_socket.pendingDatagramSize()), Qt::Uninitialized);
        QHostAddress sender;
        const qint64 size = m_socket.readDatagram(data.data(), data.size(), &sender);
        if (size < 0)
            continue;
        // The buffer starts uninitialised, so it is cut to the bytes really received.
        data.truncate(int(size));
        receive(data, sender);
    }
}

void Remote::receive(QByteArray data, const QHostAddress& sender)
{
    // The text ends at the first zero byte, as a C string does; what follows it is ignored.
    const int zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    const QStringList f = QString::fromUtf8(data).split(QLatin1Char('|'));
    qDebug().noquote() << "Datagram From :" << sender.toString() << f.join(QLatin1Char('|'));
    // The size check comes first because isCommand() and dispatch() read f.at(1) unasked. An
    // instance that only sends has m_receiving false and so also drops its own broadcasts here.
    if (f.size() < 2 || f.at(0) != m_channel || !m_receiving)
        return;
    if (!isNeighbour(sender)) {
        qDebug() << "DATAGRAM REFUSED:" << sender.toString();
        return;
    }
    // A neighbour is not yet a remote control: anyone on the network could send this. The
    // user pairs each sender on this screen first.
    switch (pairing(sender)) {
    case Pairing::Paired:
        dispatch(f);
        return;
    case Pairing::Unknown:
        // The command that raises the question is itself dropped, not kept: once paired, the
        // sender has to send it again.
        if (isCommand(f))
            ask(sender);
        break;
    case Pairing::Asking:
    case Pairing::Refused:
        break;
    }
    qDebug().noquote() << "DATAGRAM DROPPED: not paired:" << addressText(sender);
}

// This text identifies a sender in the settings, in m_refused, in m_asking and in the overlay's
// actions. An IPv4 address in IPv6 form is reduced to its dotted form, so both spellings count as
// one sender.
QString Remote::addressText(const QHostAddress& sender)
{
    const QHostAddress v4(sender.toIPv4Address());
    return (sender.protocol() == QAbstractSocket::IPv6Protocol && !v4.isNull() ? v4 : sender).toString();
}

// The settings are read on every call, so an answer counts from the next datagram on. A stored
// pairing is looked at before m_refused and outranks it.
Remote::Pairing Remote::pairing(const QHostAddress& sender) const
{
    const QString address = addressText(sender);
    if (QSettings().value(kPairedKey).toStringList().contains(address))
        return Pairing::Paired;
    if (m_refused.contains(address))
        return Pairing::Refused;
    // The question stays open until it is answered; should another prompt have taken the
    // overlay meanwhile, the sender's next command asks again.
    if (m_asking == address && m_bridge
        && m_bridge->getProperty(ObjectName::Busy, QStringLiteral("visible")).toBool()
        && m_bridge->getProperty(ObjectName::Busy, QStringLiteral("m_actionOk")).toString() == allowAction(address))
        return Pairing::Asking;
    return Pairing::Unknown;
}

void Remote::ask(const QHostAddress& sender)
{
    const Bridge* b = m_bridge;
    if (!b)
        return;
    const QString address = addressText(sender);
    // Never over a prompt or progress of the user's own: the sender asks again with its next
    // command once the overlay is free.
    if (b->getProperty(ObjectName::Busy, QStringLiteral("visible")).toBool()) {
        qDebug() << "REMOTE PAIRING WAITS: the overlay is in use";
        return;
    }
    qDebug().noquote() << "REMOTE PAIRING ASKED:" << address << "channel" << m_channel;
    // m_asking alone does not mean that the question is open; pairing() also wants the overlay
    // visible with this sender's OK action.
    m_asking = address;
    b->callMethod(ObjectName::Busy, QStringLiteral("setTextA"),
                  QStringLiteral("_RemotePair?_") + address + QLatin1Char(' ') + m_channel);
    b->callMethod(ObjectName::Busy, QStringLiteral("setTextB"), QString());
    b->callMethod(ObjectName::Busy, QStringLiteral("setImage"), QStringLiteral("wifi.svg"));
    b->callMethod(ObjectName::Busy, QStringLiteral("setActionOk"), allowAction(address));
    b->callMethod(ObjectName::Busy, QStringLiteral("setActionCancel"), QStringLiteral("pairing;refuse;") + address);
    // The overlay is started last, when its texts and both actions are in place.
    b->callMethod(ObjectName::Busy, QStringLiteral("start"), QStringLiteral("yesno"));
}

void Remote::pair(const QHostAddress& sender)
{
    const QString address = addressText(sender);
    QSettings settings;
    QStringList paired = settings.value(kPairedKey).toStringList();
    if (!paired.contains(address)) {
        paired << address;
        settings.setValue(kPairedKey, paired);
    }
    // Pairing lifts an earlier refusal from this run.
    m_refused.remove(address);
    // An answer about one address leaves a question about another one open.
    if (m_asking == address)
        m_asking.clear();
    qDebug().noquote() << "REMOTE PAIRED:" << address;
}

void Remote::refuse(const QHostAddress& sender)
{
    const QString address = addressText(sender);
    m_refused.insert(address);
    if (m_asking == address)
        m_asking.clear();
    qDebug().noquote() << "REMOTE REFUSED:" << address;
}

// The verbs and field counts mirror those of dispatch(). A verb added there must be added here
// too, or an unknown sender using it is never asked about.
bool Remote::isCommand(const QStringList& f)
{
    static const QStringList buttons{QStringLiteral("play"), QStringLiteral("forward"), QStringLiteral("backward"),
                                     QStringLiteral("fullscreen"), QStringLiteral("program")};
    static const QStringList values{QStringLiteral("volume"), QStringLiteral("position"), QStringLiteral("tab")};
    const QString& verb = f.at(1);
    switch (f.size()) {
    case 2:
        return buttons.contains(verb);
    case 3:
        // A sender switching to this channel says so; a receiver announcing itself asks nothing.
        return values.contains(verb) || (verb == QLatin1String("channel") && f.at(2).toInt() > 0);
    // Only verb and count are looked at here; the contents of a "show" are checked in dispatch(),
    // after pairing.
    case 6:
        return verb == QLatin1String("show");
    default:
        return false;
    }
}

// A verb with the wrong number of fields, or an unknown one, falls through without effect. So does
// "channel", which serves only to raise the pairing question.
void Remote::dispatch(const QStringList& f)
{
    const Bridge* b = m_bridge;
    if (!b)
        return;
    const QString& verb = f.at(1);
    if (f.size() == 6 && verb == QLatin1String("show")) {
        if (!isSafeShow(f)) {
            qDebug() << "SHOW REFUSED:" << f;
            return;
        }
        // isSafeShow() accepts hash digits in either case, while the search matches lower case
        // only, hence the conversion.
        emit showRequested(f.at(3), f.at(4), f.at(5), f.at(2).toLower());
    } else if (f.size() == 3 && verb == QLatin1String("volume")) {
        // A number from 0 to 1, as the sender's slider sends it; anything else would mute.
        bool ok = false;
        const double volume = f.at(2).toDouble(&ok);
        // The range is tested in its negated form so that "nan", which can parse as a number but
        // fails every comparison, is refused too.
        if (!ok || !(volume >= 0.0 && volume <= 1.0)) {
            qDebug().noquote() << "VOLUME REFUSED:" << f.at(2);
            return;
        }
        b->setProperty(ObjectName::Volume, QStringLiteral("m_value"), volume);
    } else if (f.size() == 3 && verb == QLatin1String("position")) {
        // The value is set first, so it is already in place when m_pressedChanged runs.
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
        if (buttons.contains(verb))
            b->callMethod(buttons.value(verb), QStringLiteral("clicked"));
    }
}
