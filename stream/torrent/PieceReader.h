#pragma once

#include "stream/torrent/StreamRegistry.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

struct mpv_handle;

// Reads a file that is still downloading on behalf of a player: a read of a range whose pieces
// are missing asks the torrent for them first (deadlines) and waits until they are there, so the
// demuxer never sees the zeros of pieces that have not arrived. Waiting can be cancelled by the
// player at any time (stop, quit). Files of finished torrents, or of torrents that left the
// session, are read straight from disk.
class PieceReader
{
public:
    // Registers the "zebo" protocol on a player.
    static void install(mpv_handle* mpv);
    // What a player should open for a local file: the protocol URL while the file's torrent is
    // streaming and incomplete, the plain path otherwise.
    static QString urlFor(const QString& path);

    // How often a read had to wait for a piece (for tests and figures).
    static qint64 waits();
    // The piece a reader is waiting for right now, -1 when none is.
    static int waitingPiece();
    // How long the current wait for a piece has lasted, 0 when no reader waits.
    static qint64 waitingForMs();
    // The first piece of the window of deadlines a reader set last, -1 before any.
    static int windowStart();
    // Wakes every reader waiting for a piece to look again: the session has news (a piece
    // finished, a torrent went). Safe from any thread, the library's own included.
    static void wakeAll();
    // How many bytes a read-ahead window of deadlines may cover at most.
    static constexpr qint64 kMaxWindowBytes = 8 << 20;

    // The protocol's open callback. Public so that a test can call a stream's callbacks in
    // every order the player may.
    static int open(void* userData, char* uri, struct mpv_stream_cb_info* info);

private:
    PieceReader(int fd, const StreamRegistry::Entry& entry);
    ~PieceReader();

    static int64_t read(void* cookie, char* buf, uint64_t nbytes);
    static int64_t seek(void* cookie, int64_t offset);
    static int64_t size(void* cookie);
    static void close(void* cookie);
    static void cancel(void* cookie);

    bool have(int piece);
    bool waitFor(int piece);
    void moveWindow(int piece);

    int m_fd; // -1 until the file exists
    QByteArray m_name;
    StreamRegistry::Entry m_entry;
    qint64 m_pos = 0;
    std::atomic<bool> m_cancelled{false};
    bool m_detached = false; // the torrent is gone: plain reads from here on
    // Pieces [m_windowStart, m_windowEnd) carry this reader's deadlines.
    int m_windowStart = -1;
    int m_windowEnd = -1;
    int m_windowSize = 1;
    // A waiting read sleeps on this until wakeAll() or a cancel.
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_woken = false;
    void wake();
};
