#pragma once

#include <QObject>
#include <QSet>
#include <QString>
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
    struct Episode
    {
        QString hash;
        QString id;
        QString episode;
        QString title;
        // The air date, "yyyy.MM.dd", when known.
        QString date;
    };

    Playback(Torrent& torrent, const Bridge& bridge, CommandSink& sink, const Paths& paths);

    // A torrent found for an episode: the one streaming is shown again; any other is added and
    // handed over to the player once its metadata is in. published: announced to the
    // deployment's trackers (see Torrent::addByHash).
    void found(const Episode& episode, bool published);
    // The hand-over of the pending torrent: the one streaming before goes, the monitor takes
    // the new one.
    void handOver();
    // The pending torrent is forgotten (and leaves the session).
    void cancelPending();
    // The monitor streams this torrent from now on (what is known of its episode stays when it is
    // the one handed over).
    void setStreaming(const QString& hash);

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
    void setStreamingForTest(const QString& hash) { m_streaming = {hash, {}, {}, {}, {}}; }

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
    QString m_status;
    bool m_published = false;
    QSet<QString> m_peers;
    int m_lookups = 0;
    QTimer m_dhtCheck;
};
