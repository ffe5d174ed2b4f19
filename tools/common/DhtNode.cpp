#include "DhtNode.h"

#include <QMetaObject>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/session.hpp>

namespace lt = libtorrent;

DhtNode::DhtNode(const QString& listen, const QString& router, QObject* parent)
    : QObject(parent)
    , m_host(listen.left(listen.lastIndexOf(QLatin1Char(':'))))
{
    lt::settings_pack pack;
    pack.set_str(lt::settings_pack::listen_interfaces, listen.toStdString());
    pack.set_int(lt::settings_pack::alert_mask, int(static_cast<std::uint32_t>(lt::alert_category::dht)));
    pack.set_bool(lt::settings_pack::enable_dht, true);
    pack.set_bool(lt::settings_pack::enable_lsd, false);
    pack.set_bool(lt::settings_pack::enable_upnp, false);
    pack.set_bool(lt::settings_pack::enable_natpmp, false);
    pack.set_str(lt::settings_pack::dht_bootstrap_nodes, router.toStdString());
    // Every node of a local swarm shares one address: the limits that keep one host from
    // filling a routing table or flooding a node would shut all but the first out.
    pack.set_bool(lt::settings_pack::dht_restrict_routing_ips, false);
    pack.set_bool(lt::settings_pack::dht_restrict_search_ips, false);
    pack.set_int(lt::settings_pack::dht_block_ratelimit, 100000);
    m_session = std::make_unique<lt::session>(lt::session_params(pack));
    m_session->set_alert_notify([this] {
        QMetaObject::invokeMethod(this, &DhtNode::processAlerts, Qt::QueuedConnection);
    });
}

DhtNode::~DhtNode()
{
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
    if (m_announced.size() != before)
        emit announcedChanged();
}
