/*
 * Carries an episode from being found to being streamed, through three records matched by torrent
 * hash. It is m_pending while its torrent waits for metadata, m_handedOver once the commands that
 * start it go out, and m_streaming from watch() on. Signals of the torrent move it along, and a
 * removal clears whichever record holds that hash. While m_status is "connecting", the overlay
 * counts the peers and a timer adds the torrent again if no DHT lookup is seen.
 */
#include "stream/episode/Playback.h"

#include "bridge/Bridge.h"
#include "bridge/CommandSink.h"
#include "bridge/ObjectNames.h"
#include "bridge/Paths.h"
#include "stream/torrent/Torrent.h"
#include "stream/torrent/TorrentLink.h"

#include <QDebug>
#include <QFile>

namespace {
// Without a single DHT lookup by then, the pending torrent is added again from scratch.
constexpr int kDhtCheckMs = 5000;
} // namespace

Playback::Playback(Torrent& torrent, const Bridge& bridge, CommandSink& sink, const Paths& paths)
    : m_torrent(torrent)
    , m_bridge(bridge)
    , m_sink(sink)
    , m_paths(paths)
{
    m_dhtCheck.setSingleShot(true);
    connect(&m_dhtCheck, &QTimer::timeout, this, &Playback::checkDht);
    // Either signal hands the pending torrent over. After a hand-over the second one finds
    // m_pending cleared and is ignored.
    connect(&torrent, &Torrent::metadataIn, this, &Playback::metadataIn);
    connect(&torrent, &Torrent::finished, this, &Playback::metadataIn);
    connect(&torrent, &Torrent::removed, this, &Playback::removed);
    connect(&torrent, &Torrent::peerConnected, this, &Playback::peerConnected);
    connect(&torrent, &Torrent::peerDisconnected, this, &Playback::peerDisconnected);
    connect(&torrent, &Torrent::dhtLookup, this, &Playback::dhtLookup);
    // The overlay that waits for the torrent says why nothing comes from the peers it has.
    const auto retell = [this](const QString& hash) {
        if (!m_pending.hash.isEmpty() && hash == m_pending.hash && m_status == QLatin1String("connecting"))
            showConnecting(false);
    };
    connect(&torrent, &Torrent::corruptData, this, retell);
    connect(&torrent, &Torrent::corruptDataOver, this, retell);
}

void Playback::found(const Episode& episode, bool published, const QStringList& trackers)
{
    // The episode already streams, so its tab comes to the front and the player goes on; the
    // torrent is not touched.
    if (episode.hash == m_streaming.hash) {
        m_bridge.setProperty(ObjectName::MainTab, QStringLiteral("m_currentIndex"), 0);
        m_bridge.callMethod(ObjectName::Player, QStringLiteral("playVideo"), QString());
        m_sink.command(QStringLiteral("busy|stop"));
        return;
    }
    m_pending = episode;
    m_published = published;
    m_trackers = trackers;
    // Peers and lookups are counted for one pending torrent, so both start from nothing with a new
    // one.
    m_peers.clear();
    m_lookups = 0;
    const int added = m_torrent.addByHash(episode.hash, m_paths.cache + QLatin1Char('/') + episode.hash, published, true);
    if (added != 0)
        TorrentLink::addTrackers(m_torrent, episode.hash, trackers);
    switch (added) {
    case 0:
        m_sink.command(QStringLiteral("busy|stop"));
        break;
    case 1:
        // A torrent the session already has with its metadata (a .torrent file's, or one added
        // earlier) gets no metadata alert to wait for.
        if (TorrentLink::sessionHasMetadata(m_torrent, episode.hash)) {
            handOver();
            // handOver() returns before its own busy|stop when the episode already streams or was
            // handed over, so the overlay is ended here too.
            m_sink.command(QStringLiteral("busy|stop"));
            break;
        }
        // Peer counts, corrupt-data texts and the DHT check act only in this status, so it is set
        // before any of them is due.
        m_status = QStringLiteral("connecting");
        showConnecting(true);
        m_dhtCheck.start(kDhtCheckMs);
        break;
    // Any other result goes on to the player at once, with no overlay and no DHT check.
    default:
        handOver();
        m_sink.command(QStringLiteral("busy|stop"));
        break;
    }
}

void Playback::handOver()
{
    m_lookups = 0;
    m_dhtCheck.stop();
    m_status = QStringLiteral("finished");
    // The same episode is not started twice, whether it streams already or still waits for
    // watch(). The status and the timer are settled before this return, so no check fires later.
    if (m_streaming.hash == m_pending.hash || m_handedOver.hash == m_pending.hash)
        return;
    // The queue runs these lines at once when it is idle, and the monitor's start names the
    // episode from what streams: the episode must stream before them (a link's name, its dn,
    // was lost otherwise whenever the file was named differently).
    const QString previous = m_streaming.hash;
    m_handedOver = m_pending;
    m_pending = Episode();
    m_bridge.setProperty(ObjectName::MainTab, QStringLiteral("m_currentIndex"), 0);
    m_sink.command(QStringLiteral("eject"));
    m_sink.command(QStringLiteral("torrent|remove|") + previous + QStringLiteral("|0"));
    m_sink.command(QStringLiteral("monitor|") + m_handedOver.hash + QLatin1Char('|') + m_handedOver.id
                   + QLatin1Char('|') + m_handedOver.episode + QStringLiteral("|1"));
    m_sink.command(QStringLiteral("busy|stop"));
}

void Playback::eject()
{
    // Signals only when something did stream. m_handedOver is left alone: handOver() fills it
    // before sending its eject command, and watch() still needs it.
    if (m_streaming.hash.isEmpty())
        return;
    m_streaming = Episode();
    emit streamingChanged();
}

void Playback::watch(const Episode& episode, bool autoPlay)
{
    // Hashes are compared without regard to case here, and the handed-over episode is preferred to
    // the streaming one as the source of known details.
    const bool handedOver = !m_handedOver.hash.isEmpty() && episode.hash.compare(m_handedOver.hash, Qt::CaseInsensitive) == 0;
    if (handedOver || episode.hash.compare(m_streaming.hash, Qt::CaseInsensitive) == 0) {
        // Told by a command line that knows less than the finder did.
        Episode merged = handedOver ? m_handedOver : m_streaming;
        merged.hash = episode.hash;
        // Only fields that say something replace what is known: a command with just an id and an
        // episode number keeps the finder's title and date.
        for (auto field : {&Episode::id, &Episode::episode, &Episode::title, &Episode::date}) {
            if (!(episode.*field).isEmpty())
                merged.*field = episode.*field;
        }
        // A negative index names no file. After a hand-over it leaves the finder's choice, so 3
        // stays 3; for an episode already streaming it replaces the 3, and the file is open to
        // choice again.
        if (episode.fileIndex >= 0 || !handedOver)
            merged.fileIndex = episode.fileIndex;
        m_streaming = merged;
    } else {
        m_streaming = episode;
    }
    // Both records are settled before the signals, and streamingChanged precedes watchRequested,
    // so whoever starts the watch reads the new episode.
    m_handedOver = Episode();
    emit streamingChanged();
    emit watchRequested(autoPlay);
}

void Playback::describe(const Episode& episode)
{
    // Details that come in for an episode no longer streaming are dropped, or they would replace
    // the one that is.
    if (episode.hash != m_streaming.hash)
        return;
    m_streaming = episode;
    emit streamingChanged();
}

void Playback::playing(const Episode& episode)
{
    // An episode already streaming keeps its record, which may know more than the one given here.
    if (episode.hash.compare(m_streaming.hash, Qt::CaseInsensitive) == 0)
        return;
    m_streaming = episode;
    emit streamingChanged();
}

void Playback::cancelPending()
{
    // The status changes before the removal, so a peer disconnect reported during it does not
    // write to the overlay again. What streams is not affected.
    m_status = QStringLiteral("finished");
    m_dhtCheck.stop();
    if (!m_pending.hash.isEmpty()) {
        m_torrent.removeByHash(m_pending.hash, false);
        m_pending = Episode();
    }
}

void Playback::setPendingForTest(const Episode& episode, const QString& status)
{
    m_pending = episode;
    m_status = status;
    m_peers.clear();
    m_lookups = 0;
    m_dhtCheck.start(kDhtCheckMs);
}

void Playback::metadataIn(const QString& hash)
{
    if (!m_pending.hash.isEmpty() && hash == m_pending.hash)
        handOver();
}

void Playback::removed(const QString& hash)
{
    // Each record is checked by itself, but only the streaming one is announced, since
    // streamingChanged speaks for it alone.
    if (hash == m_streaming.hash) {
        m_streaming = Episode();
        emit streamingChanged();
    }
    if (hash == m_pending.hash)
        m_pending = Episode();
    if (hash == m_handedOver.hash)
        m_handedOver = Episode();
}

void Playback::peerConnected(const QString& hash, const QString& endpoint)
{
    if (m_pending.hash.isEmpty() || hash != m_pending.hash || m_status != QLatin1String("connecting"))
        return;
    // The first says how long finding the swarm took.
    if (m_peers.isEmpty())
        qDebug().noquote() << "PEER DIALLED" << hash << endpoint;
    // Held by endpoint, so a peer reported twice counts once.
    m_peers.insert(endpoint);
    showConnecting(false);
}

void Playback::peerDisconnected(const QString& hash, const QString& endpoint)
{
    // An endpoint that was never counted changes nothing and needs no new text.
    if (m_pending.hash.isEmpty() || hash != m_pending.hash || !m_peers.remove(endpoint))
        return;
    if (m_status == QLatin1String("connecting"))
        showConnecting(false);
}

void Playback::dhtLookup(const QString& hash)
{
    if (m_pending.hash.isEmpty() || hash != m_pending.hash)
        return;
    // One lookup is enough to show the torrent can search, so the restart is called off.
    ++m_lookups;
    m_dhtCheck.stop();
}

void Playback::checkDht()
{
    if (m_lookups != 0 || m_status != QLatin1String("connecting") || m_pending.hash.size() != 40)
        return;
    // Stale resume data can keep a torrent from ever looking itself up: it starts over.
    QFile::remove(m_paths.resume + QLatin1Char('/') + m_pending.hash.toLower());
    // The copy outlives the removal: removed() clears m_pending when it is told of this hash, and
    // the episode must be pending again before its torrent is added.
    const Episode episode = m_pending;
    m_torrent.removeByHash(episode.hash, false);
    m_pending = episode;
    m_torrent.addByHash(episode.hash, m_paths.cache + QLatin1Char('/') + episode.hash, m_published, true);
    TorrentLink::addTrackers(m_torrent, episode.hash, m_trackers);
    // The check repeats every five seconds until a lookup is seen or the wait ends.
    m_dhtCheck.start(kDhtCheckMs);
}

void Playback::showConnecting(bool first)
{
    // The number is of peers the torrent is connected to; none yet shows none.
    QString text = QStringLiteral("busy|setTextA|_Connecting_");
    // Corrupt data takes precedence over the peer count, as it explains why connected peers bring
    // nothing. Otherwise three peers add " · 피어 3개" to the text.
    if (m_torrent.receivingCorrupt(m_pending.hash))
        text = QStringLiteral("busy|setTextA|_CorruptData_");
    else if (!m_peers.isEmpty())
        text += QStringLiteral(" · 피어 ") + QString::number(m_peers.size()) + QStringLiteral("개");
    m_sink.command(text);
    // The image is sent once, when the wait begins; later calls change only the text.
    if (first)
        m_sink.command(QStringLiteral("busy|setImage|wifi.svg"));
}
