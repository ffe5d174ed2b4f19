/*
 * Makes v1 torrents of local files and seeds them from one libtorrent session whose peers are
 * mostly handed to it. seedFrom() hashes the data, adds the torrent and returns its info-hash,
 * which unseed() and announceToDht() take back. connectTo() collects endpoints in m_peers, and
 * connectAll() offers each of them to every torrent, both on such changes and from a one-second
 * timer that needs a running event loop. The static helpers build tracker replies and test files
 * without a session.
 */
#include "Seeder.h"

#include "LocalSwarmSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

#include <libtorrent/create_torrent.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/posix_disk_io.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>

#include <random>

namespace lt = libtorrent;

namespace {

// Forty hex digits make the 20 bytes required; at another length hash is left untouched.
bool toSha1(const QString& hex, lt::sha1_hash* hash)
{
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (bytes.size() != 20)
        return false;
    std::copy(bytes.constData(), bytes.constData() + 20, hash->begin());
    return true;
}

} // namespace

Seeder::Seeder(int uploadRate, const QString& dhtRouter, QObject* parent, const QString& listen)
    : QObject(parent)
{
    lt::settings_pack pack = localSwarmSettings(listen, dhtRouter);
    pack.set_int(lt::settings_pack::alert_mask, 0);
    // Leechers on loopback share one address, and without this a torrent would keep only one of
    // them.
    pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
    pack.set_int(lt::settings_pack::upload_rate_limit, uploadRate);
    // The seeder keeps knocking at leechers that do not have the torrent yet; the library's
    // back-off (a minute and more after a refused handshake) would leave them waiting.
    pack.set_int(lt::settings_pack::min_reconnect_time, 1);
    pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
    // The rate limiter hands out its quota once a tick: with the default half second every
    // message of a handshake waited up to that long, which no real link adds. A fine tick keeps
    // the cap and drops the stalls.
    pack.set_int(lt::settings_pack::tick_interval, 20);
    // Failed attempts count against a peer, and libtorrent gives it up at this limit; a leecher
    // that starts late needs more than a few tries.
    pack.set_int(lt::settings_pack::max_failcount, 1000);
    lt::session_params params(pack);
    params.disk_io_constructor = lt::posix_disk_io_constructor;
    m_session = std::make_unique<lt::session>(std::move(params));

    // Local peers sit in a class of their own without rate limits; put everyone in the global
    // class so the cap emulates a real, slower swarm.
    lt::ip_filter classes;
    // The filter's value is a bit mask of peer classes, so the class id becomes a shift.
    classes.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"),
                     1u << static_cast<std::uint32_t>(lt::session::global_peer_class_id));
    m_session->set_peer_class_filter(classes);

    connect(&m_timer, &QTimer::timeout, this, &Seeder::connectAll);
    m_timer.start(1000);
}

// Defined here because the unique_ptr needs the complete session type to delete it, and the header
// only forward-declares it.
Seeder::~Seeder() = default;

QString Seeder::seed(const QString& path, int pieceSize, QByteArray* torrentFile, bool alignFiles)
{
    // Names in the torrent begin with the last part of path, so the data is looked up from its
    // parent: /a/show.mp4 is seeded as show.mp4 under /a.
    return seedFrom(path, pieceSize, QFileInfo(path).absolutePath(), torrentFile, alignFiles);
}

QString Seeder::seedCorrupt(const QString& path, int pieceSize, const QString& dataDir)
{
    // Seed mode checks each piece as it is first asked for, and a failure there would turn the
    // seed into a leecher that has nothing.
    lt::settings_pack pack;
    // This holds for the whole session, including torrents seeded before and after, and is not
    // switched back.
    pack.set_bool(lt::settings_pack::disable_hash_checks, true);
    m_session->apply_settings(pack);
    return seedFrom(path, pieceSize, dataDir, nullptr, false);
}

QString Seeder::seedFrom(const QString& path, int pieceSize, const QString& dataDir, QByteArray* torrentFile,
                         bool alignFiles)
{
    const QFileInfo info(path);
    lt::file_storage files;
    lt::add_files(files, QDir::cleanPath(info.absoluteFilePath()).toStdString());
    if (files.num_files() == 0)
        return QString();
    lt::create_torrent creator(files, pieceSize,
                               alignFiles ? lt::create_torrent::v1_only | lt::create_torrent::canonical_files
                                          : lt::create_torrent::v1_only);
    lt::error_code ec;
    // Reads and hashes all the data before returning, so large files block the caller.
    lt::set_piece_hashes(creator, info.absolutePath().toStdString(), ec);
    if (ec)
        return QString();
    std::vector<char> bytes;
    lt::bencode(std::back_inserter(bytes), creator.generate());
    if (torrentFile)
        *torrentFile = QByteArray(bytes.data(), int(bytes.size()));

    lt::add_torrent_params params;
    // Parsed from the same bytes that torrentFile receives, so both carry the same info-hash.
    params.ti = std::make_shared<lt::torrent_info>(bytes.data(), int(bytes.size()), ec);
    if (ec)
        return QString();
    params.save_path = QDir(dataDir).absolutePath().toStdString();
    // Seed mode takes the files as complete without a first check. Plain assignment also drops the
    // default paused and auto-managed flags, so the torrent starts at once; apply_ip_filter is
    // what makes refuse() work on it.
    params.flags = lt::torrent_flags::seed_mode | lt::torrent_flags::apply_ip_filter;
    const lt::torrent_handle handle = m_session->add_torrent(std::move(params), ec);
    if (ec)
        return QString();
    const lt::sha1_hash hash = handle.info_hashes().v1;
    const QString hex = QString::fromLatin1(QByteArray(hash.data(), 20).toHex());
    connectAll();
    return hex;
}

void Seeder::unseed(const QString& hash)
{
    lt::sha1_hash id;
    if (!toSha1(hash, &id))
        return;
    const lt::torrent_handle handle = m_session->find_torrent(id);
    // An unknown hash is ignored, and the files stay on disk.
    if (handle.is_valid())
        m_session->remove_torrent(handle);
}

void Seeder::announceToDht(const QString& hash)
{
    lt::sha1_hash id;
    if (toSha1(hash, &id))
        m_session->dht_announce(id, port());
}

QByteArray Seeder::trackerReply(const QString& host, int port)
{
    return trackerReply(QList<QPair<QString, int>>{{host, port}});
}

QByteArray Seeder::trackerReply(const QList<QPair<QString, int>>& list)
{
    QByteArray peers;
    for (const auto& peer : list) {
        bool isV4 = false;
        const quint32 ip = QHostAddress(peer.first).toIPv4Address(&isV4);
        const int port = peer.second;
        if (!isV4 || port <= 0 || port >= 65536)
            continue;
        for (int shift = 24; shift >= 0; shift -= 8)
            peers.append(char((ip >> shift) & 0xff));
        peers.append(char(port >> 8)).append(char(port & 0xff));
    }
    // Bencoded with its keys in sorted order; one peer gives "5:peers6:" and its six bytes, an
    // empty list "5:peers0:".
    return "d8:intervali60e5:peers" + QByteArray::number(peers.size()) + ':' + peers + 'e';
}

void Seeder::connectTo(int port, const QString& host)
{
    if (port <= 0)
        return;
    // A set, so repeating a call adds nothing; entries are never taken out.
    m_peers.insert(qMakePair(host, port));
    connectAll();
}

void Seeder::connectAll()
{
    const auto torrents = m_session->get_torrents();
    for (const auto& target : qAsConst(m_peers)) {
        // make_address resolves no names, so the host must be a numeric address.
        const lt::tcp::endpoint peer(lt::make_address(target.first.toStdString()), std::uint16_t(target.second));
        for (const lt::torrent_handle& handle : torrents)
            handle.connect_peer(peer);
    }
}

void Seeder::refuse(const QString& address)
{
    // Starts from the current filter so that addresses refused earlier stay refused.
    lt::ip_filter filter = m_session->get_ip_filter();
    const lt::address blocked = lt::make_address(address.toStdString());
    filter.add_rule(blocked, blocked, lt::ip_filter::blocked);
    m_session->set_ip_filter(filter);
}

void Seeder::setUploadRate(int bytesPerSecond)
{
    // Only the setting named in the pack changes; the others keep their values.
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::upload_rate_limit, bytesPerSecond);
    m_session->apply_settings(pack);
}

int Seeder::port() const
{
    return m_session->listen_port();
}

qint64 Seeder::uploaded() const
{
    qint64 total = 0;
    // Counts payload without protocol overhead. A torrent removed by unseed() drops out, so the
    // total can fall.
    for (const lt::torrent_handle& handle : m_session->get_torrents())
        total += handle.status().total_payload_upload;
    return total;
}

bool Seeder::makeFile(const QString& path, qint64 size, quint32 seed)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The standard fixes this generator's sequence, so a seed gives the same numbers on each run.
    std::mt19937 random(seed);
    QByteArray block(1 << 16, Qt::Uninitialized);
    while (size > 0) {
        for (int i = 0; i < block.size(); i += 4) {
            const quint32 v = random();
            memcpy(block.data() + i, &v, 4);
        }
        // The last block is cut to what remains, so a shorter file is a prefix of a longer one
        // with the same seed.
        const qint64 n = qMin<qint64>(size, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
        size -= n;
    }
    return true;
}
