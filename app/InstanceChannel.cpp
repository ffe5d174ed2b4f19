/*
 * Carries one line of UTF-8 text from a second process to the running one over a local socket. The
 * sender makes its argument absolute with normalised() and calls send(), which blocks and needs no
 * event loop; the receiver calls listen() once, and from then on accept() and the event loop turn
 * each non-empty line into received(). A newline ends a message, so both sides depend on none
 * being inside it.
 */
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

namespace {
// A link or a path; anything longer is not one and is dropped rather than buffered.
constexpr qint64 kMaxMessage = 64 * 1024;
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
    // One newConnection signal can stand for several waiting clients, so all of them are taken.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        const auto drain = [this, socket] {
            if (socket->bytesAvailable() > kMaxMessage) {
                socket->abort();
                return;
            }
            // A line still lacking its newline stays in the socket's buffer until more data
            // arrives.
            while (socket->canReadLine()) {
                const QString line = QString::fromUtf8(socket->readLine()).trimmed();
                if (!line.isEmpty())
                    emit received(line);
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, drain);
        // A sender that wrote and left at once: what it wrote is still read.
        connect(socket, &QLocalSocket::disconnected, this, [socket, drain] {
            drain();
            socket->deleteLater();
        });
        // Data that came in before the connections above were made has had its readyRead already.
        if (socket->bytesAvailable() > 0)
            drain();
    }
}

bool InstanceChannel::send(const QString& name, const QString& argument, int timeoutMs)
{
    // One deadline covers both connecting and writing. Each wait gets at least 1 ms, so even a
    // timeout of 0 makes one attempt.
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
    QByteArray bytes = argument.toUtf8();
    // A newline inside the argument would split it into two messages at the receiver.
    bytes.replace('\n', ' ');
    socket.write(bytes + '\n');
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
