#pragma once

#include <QString>

#include <libtorrent/settings_pack.hpp>

// The settings every session of a local swarm starts from: listening on listen (HOST:PORT), no
// service that looks beyond the machine, and a DHT node bootstrapped from router when one is
// given. Only the tools' own .cpp files include this.
inline libtorrent::settings_pack localSwarmSettings(const QString& listen, const QString& router)
{
    namespace lt = libtorrent;
    lt::settings_pack pack;
    pack.set_str(lt::settings_pack::listen_interfaces, listen.toStdString());
    pack.set_bool(lt::settings_pack::enable_lsd, false);
    pack.set_bool(lt::settings_pack::enable_upnp, false);
    pack.set_bool(lt::settings_pack::enable_natpmp, false);
    pack.set_bool(lt::settings_pack::enable_dht, !router.isEmpty());
    pack.set_str(lt::settings_pack::dht_bootstrap_nodes, router.toStdString());
    // Every node of a local swarm shares one address: the limits that keep one host from
    // filling a routing table or flooding a node would shut all but the first out.
    pack.set_bool(lt::settings_pack::dht_restrict_routing_ips, false);
    pack.set_bool(lt::settings_pack::dht_restrict_search_ips, false);
    pack.set_int(lt::settings_pack::dht_block_ratelimit, 100000);
    return pack;
}
