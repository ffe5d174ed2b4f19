#include "app/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QtEndian>

namespace {
// A link or a path; anything longer is not one and is dropped rather than buffered.
constexpr qint64 kMaxMessage = 64 * 1024;
// The length that comes before each argument.
constexpr int kHeader = 4;
} // namespace

InstanceChannel::InstanceChannel(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name)
{
}

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::listen()
{
    // A repeated call only reports how the first one ended; it does not try again.
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    // Only this user's processes may hand over links.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            qWarning() << "INSTANCE CHANNEL:" << m_server->errorString();
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
    return true;
}

void InstanceChannel::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Each argument comes as its length (4 bytes, big-endian) and its UTF-8 bytes, so any
        // character a path may hold, line breaks and white space at either end included,
        // arrives as it was sent.
        const auto drain = [this, socket] {
            while (socket->bytesAvailable() >= kHeader) {
                uchar header[kHeader];
                if (socket->peek(reinterpret_cast<char*>(header), kHeader) != kHeader)
                    return;
                const quint32 length = qFromBigEndian<quint32>(header);
                if (length > kMaxMessage) {
                    qWarning() << "INSTANCE CHANNEL: message too long," << length << "bytes";
                    socket->abort();
                    return;
                }
                if (socket->bytesAvailable() < kHeader + qint64(length))
                    return;
                socket->skip(kHeader);
                const QString argument = QString::fromUtf8(socket->read(qint64(length)));
                if (!argument.isEmpty())
                    emit received(argument);
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, drain);
        // A sender that wrote and left at once: what it wrote is still read.
        connect(socket, &QLocalSocket::disconnected, this, [socket, drain] {
            drain();
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            drain();
    }
}

bool InstanceChannel::send(const QString& name, const QString& argument, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100); // the running instance has not started listening yet
    }
    const QByteArray bytes = argument.toUtf8();
    if (bytes.size() > kMaxMessage) {
        qWarning() << "INSTANCE CHANNEL: argument too long," << bytes.size() << "bytes";
        return false;
    }
    uchar header[kHeader];
    qToBigEndian<quint32>(quint32(bytes.size()), header);
    socket.write(reinterpret_cast<const char*>(header), kHeader);
    socket.write(bytes);
    if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return true;
}

QString InstanceChannel::normalised(const QString& argument)
{
    // At least two characters must precede the colon: "magnet:?xt=..." counts as a link, "C:" does
    // not.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const QRegularExpressionMatch match = scheme.match(argument);
    if (match.hasMatch()) {
        if (match.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
            return QUrl(argument).toLocalFile();
        return argument;
    }
    // Must run in the process that was given the path, as a relative one is resolved against its
    // working folder.
    return QFileInfo(argument).absoluteFilePath();
}
