#include "stream/torrent/Torrent.h"

#include "stream/torrent/PieceReader.h"
#include "stream/torrent/TorrentHandles.h"

#include "bridge/Paths.h"
#include "deployment/Deployment.h"
#include "storage/FileUtil.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>
#include <QFileInfo>
#include <QHash>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QThread>

#include <cerrno>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/posix_disk_io.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/write_resume_data.hpp>

namespace {

constexpr int kDiskRetryMs = 3000;
// A torrent fed corrupt data looks for other peers at most this often: every piece of a bad
// seeder fails, and each failure would otherwise ask the DHT and the trackers again.
constexpr qint64 kCorruptSearchMs = 5000;
// A dropped peer is dialled again at once, but never more often than this: a peer that takes
// the connection and closes it again at once would otherwise be dialled in a loop.
constexpr qint64 kRedialMs = 2000;

// What the user is told of a disk error: the common causes in the window's words (a text key the
// page translates), anything else as the system words it.
QString diskErrorText(const lt::error_code& error)
{
    if (error.category() == boost::system::generic_category() || error.category() == boost::system::system_category()) {
        switch (error.value()) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("_DiskFull");
        case EACCES:
        case EPERM:
            return QStringLiteral("_DiskDenied");
        case EROFS:
            return QStringLiteral("_DiskReadOnly");
        case EISDIR:
        case ENOTDIR:
            return QStringLiteral("_DiskNameTaken");
        case ENAMETOOLONG:
            return QStringLiteral("_DiskNameTooLong");
        case EIO:
            return QStringLiteral("_DiskIo");
        default:
            break;
        }
    }
    return QString::fromStdString(error.message());
}

// Resume data carries the info dictionary, and is skipped when nothing changed since the last.
constexpr lt::resume_data_flags_t kResumeFlags =
    lt::torrent_handle::save_info_dict | lt::torrent_handle::only_if_modified;

QString toHex(const lt::sha1_hash& hash)
{
    return hashToHex(QByteArray(hash.data(), int(hash.size())));
}

// A stream's urgent pieces and its seeds' request queues are served on the library's tick: a
// finer one while something downloads (at 8 MiB/s the first picture came 0.1 s sooner). With
// nothing to fetch, the tick is the library's coarsest (its documentation asks for at most a
// second): it hands out the seeding's upload quota and little else, and each wake-up of the
// network thread costs more than its work on a virtual machine (at 20,000 programmes the idle
// window took 0.8-1.1 % of a core with a half-second tick, 0.6-0.9 % with this one).
constexpr int kStreamTickMs = 100;
constexpr int kIdleTickMs = 1000;

QString hashOf(const lt::torrent_handle& handle)
{
    // Torrents are added by their v1 info-hash, so that is the name they are known by even
    // when their metadata turns out to be hybrid.
    return handle.is_valid() ? toHex(handle.info_hashes().v1) : QString();
}

} // namespace

struct Torrent::Private
{
    std::unique_ptr<lt::session> session;
    // Torrents fetching metadata or pieces, by their state alerts.
    QSet<QString> downloading;
    int tickMs = 0;
    TorrentHandles::StatusListener statusListener;
    // When each torrent last came back from a transient disk error (ms since the epoch).
    QHash<QString, QList<qint64>> diskRetries;
    // Torrents the library stopped for a disk error that stands (a full disk, a read-only
    // folder): taken up again every few seconds until they run, since nothing tells when the
    // user has freed space or fixed the folder.
    QSet<QString> stalled;
    QTimer diskRetry;
    // Torrents whose last piece checked failed its hash, until one passes.
    QSet<QString> corrupt;
    // When each of them last went looking for other peers (ms since the epoch).
    QHash<QString, qint64> corruptSearch;
    // The peers each torrent is connected to, and which of them it dialled itself (only those
    // are known by the port they listen on: one that dialled in came from a passing port).
    QHash<QString, QSet<QString>> connected;
    QSet<QString> dialled;
    // When each peer ("hash endpoint") was last dialled again after a drop (ms since the epoch).
    QHash<QString, qint64> redialled;

    void lookElsewhere(const lt::torrent_handle& handle)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        qint64& last = corruptSearch[hashOf(handle)];
        if (last != 0 && now - last < kCorruptSearchMs)
            return;
        last = now;
        handle.force_dht_announce();
        handle.force_reannounce(0, -1, lt::torrent_handle::ignore_min_interval);
    }

    // The only peer of a torrent that still downloads went away, for anything but bad data: it
    // is dialled again now rather than after the library's back-off, which leaves a torrent
    // without peers for a minute.
    void redialIfOnly(const lt::peer_disconnected_alert& alert, const QString& endpoint)
    {
        const QString hash = hashOf(alert.handle);
        const QString key = hash + QLatin1Char(' ') + endpoint;
        QSet<QString>& peers = connected[hash];
        if (!peers.remove(endpoint))
            return;
        const bool wasDialled = dialled.remove(key);
        if (!peers.isEmpty() || !wasDialled)
            return;
        if (alert.error == lt::errors::too_many_corrupt_pieces || alert.error == lt::errors::torrent_paused
            || alert.error == lt::errors::torrent_removed || alert.error == lt::errors::session_closing
            || alert.error == lt::errors::self_connection || alert.error == lt::errors::duplicate_peer_id)
            return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        qint64& last = redialled[key];
        if (last != 0 && now - last < kRedialMs)
            return;
        try {
            const lt::torrent_status status = alert.handle.status({});
            if (status.is_seeding || (status.flags & lt::torrent_flags::paused))
                return;
            last = now;
            qDebug().noquote() << "PEER REDIALLED" << hash << endpoint;
            alert.handle.connect_peer(alert.endpoint);
        } catch (const std::exception& e) {
            qDebug() << "TORRENT GONE:" << e.what();
        }
    }

    // The library stops a torrent on any disk error, and its plain-file storage reports a short
    // read or write with whatever errno was set last, often a socket's EAGAIN. Such an error is
    // taken up again at once, a few times a minute; anything else, or one that keeps coming,
    // stands and is told.
    bool retryDiskError(const lt::file_error_alert& alert)
    {
        const int code = alert.error.value();
        const bool transient = alert.error.category() == boost::system::generic_category()
                               || alert.error.category() == boost::system::system_category();
        if (!transient || (code != EAGAIN && code != EWOULDBLOCK && code != EINTR))
            return false;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QList<qint64>& times = diskRetries[hashOf(alert.handle)];
        while (!times.isEmpty() && now - times.first() > 60000)
            times.removeFirst();
        if (times.size() >= 5)
            return false;
        times.append(now);
        lt::torrent_handle handle = alert.handle;
        handle.clear_error();
        // What the library expected on disk is not what it read (a piece half in the part file
        // when its file became wanted): a recheck makes the piece map true again, and what is
        // missing is fetched anew.
        handle.force_recheck();
        handle.resume();
        return true;
    }
};

Torrent::Torrent(const Paths& paths)
    : d(std::make_unique<Private>())
    , m_paths(paths)
{
    d->diskRetry.setInterval(kDiskRetryMs);
    connect(&d->diskRetry, &QTimer::timeout, this, &Torrent::retryStalled);
}

Torrent::~Torrent()
{
    if (!d->session)
        return;
    // The library may call the hook while it shuts down; nothing may reach this object then.
    d->session->set_alert_notify([] {});
    drainResumeData();
    saveState();
    d->session.reset();
}

QString Torrent::statePath() const
{
    return m_resumeDir + QStringLiteral("/session.state");
}

QString Torrent::resumePath(const QString& hash) const
{
    return m_resumeDir + QLatin1Char('/') + hash;
}

void Torrent::initialize()
{
    lt::settings_pack pack;
    pack.set_str(lt::settings_pack::listen_interfaces, Deployment::listenInterfaces().toStdString());
    // DHT, status and connect (once "debug") categories; the DHT lookups we count are posted
    // under the DHT category.
    pack.set_int(lt::settings_pack::alert_mask,
                 int(static_cast<std::uint32_t>(lt::alert_category::dht | lt::alert_category::status
                                                | lt::alert_category::connect
                                                | lt::alert_category::piece_progress
                                                | lt::alert_category::error | lt::alert_category::storage
                                                | (qEnvironmentVariableIsSet("ZEBO_TRACE_PEERS")
                                                       ? lt::alert_category::peer_log | lt::alert_category::block_progress
                                                       : lt::alert_category_t{}))));

    pack.set_int(lt::settings_pack::dht_max_peers_reply, 100);
    pack.set_int(lt::settings_pack::dht_search_branching, 5);
    pack.set_int(lt::settings_pack::dht_max_fail_count, 20);
    pack.set_int(lt::settings_pack::dht_max_torrents, 2000);
    pack.set_int(lt::settings_pack::dht_max_dht_items, 700);
    pack.set_int(lt::settings_pack::dht_max_peers, 5000);
    pack.set_int(lt::settings_pack::dht_max_torrent_search_reply, 20);
    // On the internet: at most one node per address range in the routing table and in a
    // lookup, and node ids that match their address, so one host cannot fill our view of the
    // DHT with nodes of its own.
    const bool internet = !Deployment::localSwarm();
    pack.set_bool(lt::settings_pack::dht_restrict_routing_ips, internet);
    pack.set_bool(lt::settings_pack::dht_restrict_search_ips, internet);
    pack.set_bool(lt::settings_pack::dht_extended_routing_table, true);
    pack.set_bool(lt::settings_pack::dht_aggressive_lookups, true);
    pack.set_bool(lt::settings_pack::dht_privacy_lookups, true);
    pack.set_bool(lt::settings_pack::dht_enforce_node_id, internet);
    pack.set_bool(lt::settings_pack::dht_ignore_dark_internet, true);
    pack.set_int(lt::settings_pack::dht_block_timeout, 300);
    pack.set_int(lt::settings_pack::dht_block_ratelimit, 5);
    pack.set_bool(lt::settings_pack::dht_read_only, false);
    pack.set_int(lt::settings_pack::dht_item_lifetime, 0);

    pack.set_str(lt::settings_pack::dht_bootstrap_nodes,
                 Deployment::dhtRouters().join(QLatin1Char(',')).toStdString());
    pack.set_bool(lt::settings_pack::enable_dht, true);
    if (Deployment::localSwarm()) {
        // A DHT of a handful of nodes ends a privacy lookup before it asks with the real hash,
        // so it finds no peers.
        pack.set_bool(lt::settings_pack::dht_privacy_lookups, false);
        // Peers are told apart by their address alone unless this is set: our own address,
        // learnt from the DHT and banned once we dial it, would ban every peer with it.
        pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
        // The flood limit counts messages per address, so here it counts the whole swarm: a
        // seeder announcing its torrents got the one DHT node that knows it blocked for minutes.
        pack.set_int(lt::settings_pack::dht_block_ratelimit, 100000);
    }
    // While a stream starts only the pieces its reads ask for are wanted, so between two reads
    // the torrent has all it wants; the connections to seeds must outlive such moments.
    pack.set_bool(lt::settings_pack::close_redundant_connections, false);
    // A peer list (from a tracker, the DHT, another peer) naming ports below 1024 would make us
    // dial services such as ssh on other hosts.
    pack.set_bool(lt::settings_pack::no_connect_privileged_ports, true);
    // Over TCP, whose handshake and ramp-up take one round trip, where uTP's delay-based start
    // takes several tenths of a second. The tick starts at the idle second and is made finer
    // while a torrent downloads (updateTick()).
    pack.set_int(lt::settings_pack::tick_interval, kIdleTickMs);
    d->tickMs = kIdleTickMs;
    pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
    // An urgent piece asked for now is served after every block already asked of that peer:
    // the library keeps three seconds' worth in flight by default, three seconds of waiting for
    // a seek or the first frames behind a slow seed. One second is still a full pipe.
    pack.set_int(lt::settings_pack::request_queue_time, 1);
    pack.set_bool(lt::settings_pack::enable_lsd, Deployment::lsd());
    pack.set_bool(lt::settings_pack::enable_natpmp, Deployment::natpmp());
    pack.set_bool(lt::settings_pack::enable_upnp, Deployment::upnp());

    // The saved DHT state goes in with the session parameters, so the node starts with its old
    // id and routing table rather than picking them up after the first bootstrap.
    m_resumeDir = m_paths.resume;
    lt::session_params params;
    QFile state(statePath());
    if (state.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = state.readAll();
        lt::error_code ec;
        const lt::bdecode_node node = lt::bdecode({bytes.constData(), bytes.size()}, ec, nullptr,
                                                  1000, 1000000);
        if (!ec) {
            try {
                params = lt::read_session_params(node, lt::session::save_dht_state);
            } catch (...) {
                params = lt::session_params();
            }
        }
    }
    params.settings = pack;
    // Plain reads and writes rather than memory-mapped files: mapped pieces count as the
    // program's own memory, and a streamed episode would grow it by its whole size.
    params.disk_io_constructor = lt::posix_disk_io_constructor;
    d->session = std::make_unique<lt::session>(std::move(params));

    d->session->set_alert_notify([this] {
        // Readers waiting for a piece look again at once, whatever the window's thread is doing.
        PieceReader::wakeAll();
        QMetaObject::invokeMethod(this, "processAlerts", Qt::QueuedConnection);
    });
}

void Torrent::loadState()
{
    // The state is handed to the session as it is created (see initialize()).
}

void Torrent::saveState()
{
    if (!d->session)
        return;
    const lt::session_params params = d->session->session_state(lt::session::save_dht_state);
    const std::vector<char> bytes = lt::write_session_params_buf(params, lt::session::save_dht_state);
    QSaveFile file(statePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()))
        file.commit();
    else
        file.cancelWriting();
}

int Torrent::listenPort() const
{
    return d->session ? d->session->listen_port() : 0;
}

bool Torrent::receivingCorrupt(const QString& hash) const
{
    return d->corrupt.contains(hash);
}

bool Torrent::isRunning() const
{
    return bool(d->session);
}

void TorrentHandles::setStatusListener(Torrent& torrent, StatusListener listener)
{
    torrent.d->statusListener = std::move(listener);
}

void TorrentHandles::requestStatus(Torrent& torrent)
{
    if (torrent.d->session)
        torrent.d->session->post_torrent_updates(lt::torrent_handle::query_pieces);
}

lt::session* TorrentHandles::session(Torrent& torrent)
{
    return torrent.d->session.get();
}

lt::torrent_handle TorrentHandles::find(Torrent& torrent, const QString& hash)
{
    const QByteArray bytes = QByteArray::fromHex(hash.toLatin1());
    lt::session* session = torrent.d->session.get();
    if (!session || bytes.size() < 20)
        return lt::torrent_handle();
    lt::sha1_hash id;
    std::copy(bytes.constData(), bytes.constData() + 20, id.begin());
    return session->find_torrent(id);
}

int Torrent::addByHash(QString hash, QString savePath, bool published, bool held)
{
    if (!d->session)
        return 0;

    lt::torrent_handle handle = TorrentHandles::find(*this, hash);
    int result = 1;
    if (!handle.is_valid()) {
        lt::error_code ec;
        lt::add_torrent_params magnet =
            lt::parse_magnet_uri(("magnet:?xt=urn:btih:" + hash).toStdString(), ec);
        if (ec) {
            qDebug() << "ERROR:" << QString::fromStdString(ec.message()) << hash;
            return 0;
        }

        lt::add_torrent_params params = magnet;
        QFile resume(resumePath(hash.toLower()));
        if (resume.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = resume.readAll();
            lt::error_code rec;
            lt::add_torrent_params fromResume =
                lt::read_resume_data({bytes.constData(), bytes.size()}, rec);
            if (!rec && fromResume.info_hashes == magnet.info_hashes) {
                params = std::move(fromResume);
                result = 2;
            } else {
                // Unreadable resume data: the torrent starts over from the magnet link, and
                // its metadata, when it comes, hands it over like any other.
                qDebug() << "FASTRESUME_REJECTED_ALERT" << hash;
            }
        }
        params.save_path = savePath.toStdString();
        params.flags = TorrentHandles::kAddFlags;
        if (held)
            params.flags |= lt::torrent_flags::default_dont_download;
        // A bare hash brings no tracker; the deployment's own let the first peer come from an
        // announce instead of waiting for the DHT or a peer that dials in.
        std::vector<std::string> trackers;
        if (published) {
            for (const QString& tracker : Deployment::trackers())
                trackers.push_back(tracker.toStdString());
        }
        params.trackers = trackers;
        params.file_priorities.clear();
        params.piece_priorities.clear();

        handle = d->session->add_torrent(std::move(params), ec);
        if (ec && result == 2) {
            // The library refused the resume data; add from the magnet link alone.
            lt::add_torrent_params plain = magnet;
            plain.save_path = savePath.toStdString();
            plain.trackers = std::move(trackers);
            plain.flags = TorrentHandles::kAddFlags;
            if (held)
                plain.flags |= lt::torrent_flags::default_dont_download;
            ec.clear();
            handle = d->session->add_torrent(std::move(plain), ec);
            result = 1;
        }
        if (ec || !handle.is_valid()) {
            qDebug() << "ERROR:" << QString::fromStdString(ec.message()) << hash;
            return 0;
        }
    }

    handle.unset_flags(lt::torrent_flags::auto_managed);
    handle.force_dht_announce();
    if (handle.flags() & lt::torrent_flags::paused)
        handle.resume();
    return result;
}

void Torrent::retryStalled()
{
    for (const QString& hash : QSet<QString>(d->stalled)) {
        lt::torrent_handle handle = TorrentHandles::find(*this, hash);
        if (!handle.is_valid()) {
            d->stalled.remove(hash);
            continue;
        }
        try {
            const lt::torrent_status status = handle.status({});
            // Its next error, if the fault lasts, tells it again; a piece written says it is over.
            // A write that failed for want of space or permission leaves the torrent in the
            // library's upload mode, where it stays for minutes (optimistic_disk_retry) after
            // the fault has gone; any other error stops it.
            if (status.errc)
                handle.clear_error();
            if (status.flags & lt::torrent_flags::upload_mode)
                handle.unset_flags(lt::torrent_flags::upload_mode);
            if (status.flags & lt::torrent_flags::paused)
                handle.resume();
        } catch (const std::exception& e) {
            d->stalled.remove(hash);
        }
    }
    if (d->stalled.isEmpty())
        d->diskRetry.stop();
}

void Torrent::forgetFiles(const QString& hash, const QStringList& paths)
{
    lt::torrent_handle handle = TorrentHandles::find(*this, hash);
    if (!handle.is_valid() || !handle.torrent_file())
        return;
    try {
        const lt::file_storage& files = handle.torrent_file()->files();
        std::vector<lt::download_priority_t> priorities = handle.get_file_priorities();
        for (const lt::file_index_t i : files.file_range()) {
            const QString path = QString::fromStdString(files.file_path(i));
            const auto n = std::size_t(static_cast<int>(i));
            if (n < priorities.size() && paths.contains(path))
                priorities[n] = lt::dont_download;
        }
        handle.prioritize_files(priorities);
        handle.force_recheck();
    } catch (const std::exception& e) {
        qDebug() << "TORRENT GONE:" << e.what();
    }
}

bool Torrent::contains(QString hash)
{
    return TorrentHandles::find(*this, hash).is_valid();
}

bool Torrent::isComplete(QString hash)
{
    const lt::torrent_handle handle = TorrentHandles::find(*this, hash);
    if (!handle.is_valid())
        return false;
    const lt::torrent_status status = handle.status({});
    if (status.is_seeding)
        return true;
    const std::shared_ptr<const lt::torrent_info> info = handle.torrent_file();
    if (!info)
        return false;
    // Every file wanted is whole; the files marked unwanted (the other episodes of a torrent
    // with several) are not waited for. The library's own "finished" will not do: while an
    // episode streams, the pieces it holds back for now count as not wanted.
    const std::vector<lt::download_priority_t> priorities = handle.get_file_priorities();
    std::vector<std::int64_t> progress;
    handle.file_progress(progress, lt::torrent_handle::piece_granularity);
    const lt::file_storage& files = info->files();
    bool wanted = false;
    for (lt::file_index_t i(0); i < files.end_file(); ++i) {
        const auto n = std::size_t(static_cast<int>(i));
        const bool unwanted = n < priorities.size()
                              && (priorities[n] == lt::dont_download || priorities[n] == TorrentHandles::kUnwantedFile);
        if (files.pad_file_at(i) || unwanted)
            continue;
        wanted = true;
        if (n >= progress.size() || progress[n] < files.file_size(i))
            return false;
    }
    return wanted;
}

int TorrentHandles::largestFile(const lt::torrent_handle& handle)
{
    const std::shared_ptr<const lt::torrent_info> info = handle.torrent_file();
    if (!info)
        return -1;
    const lt::file_storage& files = info->files();
    int largest = 0;
    for (lt::file_index_t i(0); i < files.end_file(); ++i) {
        if (files.file_size(i) > files.file_size(lt::file_index_t(largest)))
            largest = static_cast<int>(i);
    }
    return largest;
}

void Torrent::removeByHash(QString hash, bool deleteFiles)
{
    if (hash.size() != 40)
        return;
    const lt::torrent_handle handle = TorrentHandles::find(*this, hash);
    if (handle.is_valid())
        d->session->remove_torrent(handle, deleteFiles ? lt::session::delete_files
                                                    : lt::remove_flags_t{});
    emit removed(hash);
}

void TorrentHandles::saveResume(Torrent& torrent, const lt::torrent_handle& handle)
{
    if (!handle.is_valid())
        return;
    handle.save_resume_data(kResumeFlags);
    ++torrent.m_outstandingResume;
}

void Torrent::updateTick()
{
    const int ms = d->downloading.isEmpty() ? kIdleTickMs : kStreamTickMs;
    if (ms == d->tickMs)
        return;
    d->tickMs = ms;
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::tick_interval, ms);
    d->session->apply_settings(std::move(pack));
}

void Torrent::processAlerts()
{
    if (!d->session)
        return;
    std::vector<lt::alert*> alerts;
    d->session->pop_alerts(&alerts);

    for (lt::alert* a : alerts) {
        const QString message = QString::fromStdString(a->message());
        switch (a->type()) {
        case lt::lsd_peer_alert::alert_type:
            qDebug() << "LSD_PEER_ALERT" << message;
            break;
        case lt::dht_bootstrap_alert::alert_type:
            qDebug() << "DHT_BOOTSTRAP_ALERT" << message;
            break;
        case lt::torrent_removed_alert::alert_type: {
            qDebug() << "TORRENT_REMOVED_ALERT" << message;
            const QString hash = toHex(lt::alert_cast<lt::torrent_removed_alert>(a)->info_hashes.v1);
            d->downloading.remove(hash);
            d->corrupt.remove(hash);
            d->corruptSearch.remove(hash);
            d->connected.remove(hash);
            for (const QString& key : QSet<QString>(d->dialled)) {
                if (key.startsWith(hash))
                    d->dialled.remove(key);
            }
            updateTick();
            break;
        }
        case lt::add_torrent_alert::alert_type: {
            qDebug() << "TORRENT_ADDED_ALERT" << message;
            // Taken as downloading until its state says otherwise: one added whole says so as it
            // leaves the check of its resume data.
            const auto* alert = lt::alert_cast<lt::add_torrent_alert>(a);
            if (!alert->error && alert->handle.is_valid()) {
                d->downloading.insert(hashOf(alert->handle));
                updateTick();
            }
            break;
        }
        case lt::state_changed_alert::alert_type: {
            const auto* alert = lt::alert_cast<lt::state_changed_alert>(a);
            const bool fetching = alert->state == lt::torrent_status::downloading_metadata
                                  || alert->state == lt::torrent_status::downloading;
            if (fetching)
                d->downloading.insert(hashOf(alert->handle));
            else
                d->downloading.remove(hashOf(alert->handle));
            updateTick();
            break;
        }
        case lt::state_update_alert::alert_type:
            if (d->statusListener)
                d->statusListener(lt::alert_cast<lt::state_update_alert>(a)->status);
            break;
        case lt::piece_finished_alert::alert_type: {
            PieceReader::wakeAll();
            const QString hash = hashOf(lt::alert_cast<lt::piece_finished_alert>(a)->handle);
            if (d->stalled.remove(hash)) {
                qDebug().noquote() << "DISK ERROR OVER" << hash;
                emit diskRecovered(hash);
            }
            if (d->corrupt.remove(hash)) {
                qDebug().noquote() << "CORRUPT DATA OVER" << hash;
                emit corruptDataOver(hash);
            }
            break;
        }
        case lt::hash_failed_alert::alert_type: {
            // The library drops the peers that sent the piece (a lone sender at once) and fetches
            // it again; with no other peer that would be the end of it, so more are looked for.
            const auto* alert = lt::alert_cast<lt::hash_failed_alert>(a);
            const QString hash = hashOf(alert->handle);
            qDebug().noquote() << "HASH_FAILED_ALERT" << message;
            d->corrupt.insert(hash);
            d->lookElsewhere(alert->handle);
            emit corruptData(hash);
            break;
        }
        case lt::file_error_alert::alert_type: {
            const auto* alert = lt::alert_cast<lt::file_error_alert>(a);
            const bool retried = d->retryDiskError(*alert);
            qDebug().noquote() << "FILE_ERROR_ALERT" << message << (retried ? "(taken up again)" : "");
            if (!retried) {
                const QString hash = hashOf(alert->handle);
                d->stalled.insert(hash);
                if (!d->diskRetry.isActive())
                    d->diskRetry.start();
                emit diskError(hash, diskErrorText(alert->error), QFileInfo(QString::fromUtf8(alert->filename())).absolutePath());
            }
            break;
        }
        case lt::save_resume_data_alert::alert_type:
        case lt::save_resume_data_failed_alert::alert_type:
            writeResume(a);
            break;
        case lt::torrent_finished_alert::alert_type: {
            const auto* alert = lt::alert_cast<lt::torrent_finished_alert>(a);
            qDebug() << "TORRENT_FINISHED_ALERT" << QString::fromStdString(alert->torrent_name());
            if (!alert->handle.is_valid())
                break;
            TorrentHandles::saveResume(*this, alert->handle);
            const QString hash = hashOf(alert->handle);
            emit finished(hash);
            break;
        }
        case lt::metadata_received_alert::alert_type:
        case lt::fastresume_rejected_alert::alert_type: {
            const auto* alert = static_cast<lt::torrent_alert*>(a);
            qDebug() << (a->type() == lt::metadata_received_alert::alert_type
                             ? "METADATA_RECEIVED_ALERT"
                             : "FASTRESUME_REJECTED_ALERT")
                     << message;
            emit metadataIn(hashOf(alert->handle));
            break;
        }
        case lt::torrent_deleted_alert::alert_type: {
            const auto* alert = lt::alert_cast<lt::torrent_deleted_alert>(a);
            qDebug() << "TORRENT_DELETED_ALERT" << message;
            const QString hash = toHex(alert->info_hashes.v1);
            if (!m_paths.cache.isEmpty())
                removeDir(m_paths.cache + QLatin1Char('/') + hash);
            break;
        }
        case lt::peer_connect_alert::alert_type:
        case lt::peer_disconnected_alert::alert_type: {
            const auto* alert = static_cast<lt::peer_alert*>(a);
            const QString endpoint = QString::fromStdString(alert->endpoint.address().to_string())
                                     + QLatin1Char(':') + QString::number(alert->endpoint.port());
            if (a->type() == lt::peer_connect_alert::alert_type) {
                const QString hash = hashOf(alert->handle);
                d->connected[hash].insert(endpoint);
                if (static_cast<const lt::peer_connect_alert*>(a)->direction == lt::peer_connect_alert::direction_t::out)
                    d->dialled.insert(hash + QLatin1Char(' ') + endpoint);
                emit peerConnected(hash, endpoint);
            } else {
                const auto* gone = static_cast<lt::peer_disconnected_alert*>(a);
                qDebug().noquote() << "PEER GONE" << hashOf(alert->handle) << endpoint
                                   << QString::fromStdString(gone->error.message())
                                   << lt::operation_name(gone->op);
                d->redialIfOnly(*gone, endpoint);
                emit peerDisconnected(hashOf(alert->handle), endpoint);
            }
            break;
        }
        case lt::dht_outgoing_get_peers_alert::alert_type: {
            const auto* alert = lt::alert_cast<lt::dht_outgoing_get_peers_alert>(a);
            qDebug().noquote() << "DHT_OUTGOING_GET_PEERS_ALERT" << toHex(alert->info_hash);
            emit dhtLookup(toHex(alert->info_hash));
            break;
        }
        default:
            if (a->category() & (lt::alert_category::peer_log | lt::alert_category::block_progress))
                qDebug().noquote() << "PEER LOG"
                                   << lt::total_milliseconds(a->timestamp().time_since_epoch()) % 100000 << message;
            break;
        }
    }
}

void Torrent::writeResume(void* raw)
{
    --m_outstandingResume;
    const auto* alert = lt::alert_cast<lt::save_resume_data_alert>(static_cast<lt::alert*>(raw));
    if (!alert)
        return;
    const QString hash = toHex(alert->params.info_hashes.v1).toLower();
    qDebug() << "SAVE_RESUME_DATA_ALERT" << hash;
    const std::vector<char> bytes = lt::write_resume_data_buf(alert->params);
    QSaveFile file(resumePath(hash));
    if (file.open(QIODevice::WriteOnly)
        && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()))
        file.commit();
}

void Torrent::drainResumeData()
{
    // Torrents with unsaved progress get one last request, and the answers are written before
    // the session goes: what the user downloaded is found again at the next start.
    for (const lt::torrent_handle& handle : d->session->get_torrents()) {
        if (handle.is_valid() && handle.need_save_resume_data())
            TorrentHandles::saveResume(*this, handle);
    }
    QElapsedTimer clock;
    clock.start();
    // Only the resume answers are handled here: the rest of the program is going away.
    while (m_outstandingResume > 0 && clock.elapsed() < 5000) {
        if (!d->session->wait_for_alert(lt::milliseconds(200)))
            continue;
        std::vector<lt::alert*> alerts;
        d->session->pop_alerts(&alerts);
        for (lt::alert* a : alerts) {
            if (a->type() == lt::save_resume_data_alert::alert_type
                || a->type() == lt::save_resume_data_failed_alert::alert_type)
                writeResume(a);
        }
    }
}
