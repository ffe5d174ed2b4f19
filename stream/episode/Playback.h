#pragma once

#include "stream/episode/Episode.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class Bridge;
class CommandSink;
struct Paths;
class Torrent;

// The episode on its way to the screen, from the moment its torrent is known until it is the
// one streaming: which torrent waits for its metadata (the pending one), which one the player
// streams, and the hand-over from the first to the second. The search and the opener of links
// say what they found; the session says what happens to each torrent; this decides.
class Playback : public QObject
{
    Q_OBJECT

public:
    using Episode = ::Episode;

    Playback(Torrent& torrent, const Bridge& bridge, CommandSink& sink, const Paths& paths);

    // A torrent found for an episode: the one streaming is shown again; any other is added and
    // handed over to the player once its metadata is in. published: announced to the
    // deployment's trackers (see Torrent::addByHash). trackers: those of the link it was found
    // by, announced to as well.
    void found(const Episode& episode, bool published, const QStringList& trackers = {});
    // The hand-over of the pending torrent: the one streaming before goes, the monitor takes
    // the new one.
    void handOver();
    // The pending torrent is forgotten (and leaves the session).
    void cancelPending();
    // Every start of a stream comes here: this episode streams from now on, and the monitor is
    // asked to watch it (what is known of it already stays when it is the one streaming).
    void watch(const Episode& episode, bool autoPlay);
    // The episode streaming is let go: nothing streams until the next watch().
    void eject();
    // What the monitor made out of the torrent's files: the file that plays, and the names its
    // release gives where the finder knew none.
    void describe(const Episode& episode);
    // A file of this episode goes to the player: when it is not the one streaming (a file whole
    // on disk, played without a watch), it is the episode now.
    void playing(const Episode& episode);

    const QString& pendingHash() const { return m_pending.hash; }
    const QString& streamHash() const { return m_streaming.hash; }
    // The episode streaming, as far as the one who found it knew it.
    const Episode& streaming() const { return m_streaming; }
    const Episode& pending() const { return m_pending; }
    // "connecting" while a found torrent waits for its metadata, "finished" once handed over.
    const QString& status() const { return m_status; }
    // Peers the pending torrent is connected to.
    int peers() const { return m_peers.size(); }
    // DHT lookups made for the pending torrent (none after a while: it is added again).
    int lookups() const { return m_lookups; }
    bool dhtCheckPending() const { return m_dhtCheck.isActive(); }

    // For tests that stage a hand-over without a search.
    void setPendingForTest(const Episode& episode, const QString& status);
    void setStreamingForTest(const QString& hash) { m_streaming = Episode{hash, {}, {}, {}, {}}; }

signals:
    // The monitor is to watch the episode streaming from its start.
    void watchRequested(bool autoPlay);
    // Something known of the episode streaming has changed.
    void streamingChanged();

private:
    void metadataIn(const QString& hash);
    void removed(const QString& hash);
    void peerConnected(const QString& hash, const QString& endpoint);
    void peerDisconnected(const QString& hash, const QString& endpoint);
    void dhtLookup(const QString& hash);
    void checkDht();
    void showConnecting(bool first);

    Torrent& m_torrent;
    const Bridge& m_bridge;
    CommandSink& m_sink;
    const Paths& m_paths;
    Episode m_pending;
    Episode m_streaming;
    // Handed over and waiting for the monitor's line to watch it.
    Episode m_handedOver;
    QString m_status;
    bool m_published = false;
    QStringList m_trackers;
    QSet<QString> m_peers;
    int m_lookups = 0;
    QTimer m_dhtCheck;
};
