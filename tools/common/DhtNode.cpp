/*
 * Runs a libtorrent session with its DHT on and collects the info-hashes announced to it. The
 * session reports alerts from its own thread, so a queued call moves the work to this object's
 * thread, where the alerts are popped and the set is filled.
 */
#include "DhtNode.h"

#include "LocalSwarmSettings.h"

#include <QMetaObject>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/session.hpp>

namespace lt = libtorrent;

// The host is cut at the last colon, so that one with colons of its own stays whole.
DhtNode::DhtNode(const QString& listen, const QString& router, QObject* parent)
    : QObject(parent)
    , m_host(listen.left(listen.lastIndexOf(QLatin1Char(':'))))
{
    lt::settings_pack pack = localSwarmSettings(listen, router);
    // A node without a router is the first of its DHT; it runs all the same.
    pack.set_bool(lt::settings_pack::enable_dht, true);
    pack.set_int(lt::settings_pack::alert_mask, int(static_cast<std::uint32_t>(lt::alert_category::dht)));
    m_session = std::make_unique<lt::session>(lt::session_params(pack));
    m_session->set_alert_notify([this] {
        QMetaObject::invokeMethod(this, &DhtNode::processAlerts, Qt::QueuedConnection);
    });
}

DhtNode::~DhtNode()
{
    // An empty callback goes in first, so that the session's shutdown queues no calls on a
    // half-destroyed node.
    m_session->set_alert_notify([] {});
}

int DhtNode::port() const
{
    return m_session->listen_port();
}

QString DhtNode::address() const
{
    return m_host + QLatin1Char(':') + QString::number(port());
}

void DhtNode::processAlerts()
{
    std::vector<lt::alert*> alerts;
    m_session->pop_alerts(&alerts);
    const int before = m_announced.size();
    for (const lt::alert* a : alerts) {
        if (const auto* announce = lt::alert_cast<lt::dht_announce_alert>(a))
            m_announced.insert(QString::fromLatin1(
                QByteArray(announce->info_hash.data(), int(announce->info_hash.size())).toHex()));
    }
    // A repeated announce leaves the size as it was and emits nothing.
    if (m_announced.size() != before)
        emit announcedChanged();
}
