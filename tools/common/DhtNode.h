#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

namespace libtorrent {
class session;
}

// A DHT node on loopback and nothing else: the bootstrap router of a local swarm. Seeders
// announce their torrents to it and clients that bootstrap from it find them with get_peers,
// the way they find peers on the internet.
class DhtNode : public QObject
{
    Q_OBJECT

public:
    // listen as HOST:PORT; port 0 takes a free one. A node given a router (HOST:PORT) joins
    // the DHT that router is part of.
    explicit DhtNode(const QString& listen = QStringLiteral("127.0.0.1:0"), const QString& router = QString(),
                     QObject* parent = nullptr);
    ~DhtNode() override;

    int port() const;
    // "HOST:PORT", as a client's bootstrap setting takes it.
    QString address() const;
    // Info-hashes (40 lower-case hex digits) some peer has announced here.
    QSet<QString> announced() const { return m_announced; }

signals:
    void announcedChanged();

private:
    void processAlerts();

    QString m_host;
    std::unique_ptr<libtorrent::session> m_session;
    QSet<QString> m_announced;
};
