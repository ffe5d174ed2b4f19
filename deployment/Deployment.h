#pragma once

#include <QString>
#include <QStringList>

// Every outside address and network feature switch the program uses, read from the
// settings store (group "deployment") with the defaults of a normal installation. Tests and
// the local demo write loopback addresses here; nothing else in the program names a host.
namespace Deployment {

// Base of the data server ("/c" and the other fixed paths are appended), scheme included.
QString dataServer();
// Base of the web search engine ("/search?q=" is appended), scheme included.
QString searchBase();
// Host of the statistics datagrams; empty means none are sent.
QString statsHost();
// DHT bootstrap routers as "host:port", in the order they are added.
QStringList dhtRouters();
// Every peer and DHT node shares this host's address (a swarm on loopback, as in the demo
// and the tests). Off by default.
bool localSwarm();
// Trackers announced to for every episode added by its hash, besides the DHT; none by default.
QStringList trackers();
// Destination of the remote-control datagrams, and the port they use both ways.
QString broadcastAddress();
quint16 remotePort();
// Port of the statistics datagrams on the statistics host.
quint16 statsPort();
// Host of the torrent index site whose result pages are never scraped.
QString skipHost();

// Where the BitTorrent session listens, "address:port".
QString listenInterfaces();

bool upnp();
bool natpmp();
bool lsd();

// One-byte mask of the catalogue file, shared with the catalogue publisher.
quint8 catalogueMask();
constexpr quint8 kDefaultCatalogueMask = 0x5a;

// Inactivity bound of one HTTP request, in milliseconds.
int httpTimeoutMs();

// Overall bound of one HTTP request, redirects included, however steadily bytes arrive.
int httpDeadlineMs();

// First pause before a failed start-up script is fetched again; each failure doubles it, up
// to five minutes.
int scriptRetryMs();

// How long the command queue waits for the catalogue torrent, in milliseconds.
int catalogueTimeoutMs();

} // namespace Deployment
