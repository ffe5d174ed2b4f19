#include "stream/torrent/PieceReader.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <libtorrent/torrent_status.hpp>
#include <mpv/client.h>
#include <mpv/stream_cb.h>

#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {
const char* const kProtocol = "zebo";
const QString kPrefix = QStringLiteral("zebo://");
std::atomic<qint64> waitCount{0};
std::atomic<int> waiting{-1};
std::atomic<int> lastWindow{-1};
std::atomic<qint64> waitingSince{0}; // steady clock, ms

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// Deadlines one after another in read order, so the library fetches them in that order.
constexpr int kDeadlineStepMs = 300;
constexpr int kWakeBoundMs = 50;

// The player hands a stream's cancel callback to a cancel token that outlives the stream's
// close by a moment, and another thread (stop, quit, the next file) may trigger that token in
// between. So the cookie is a number, never freed memory: a cancel for a reader that is closed
// finds nothing.
// Never destroyed: at exit the player's threads may still close a stream after static
// destructors ran, and a reader still open then stays reachable instead of dangling.
std::mutex readersLock;
std::unordered_map<quintptr, PieceReader*>& readers = *new std::unordered_map<quintptr, PieceReader*>;
quintptr lastCookie = 0;

// With readersLock held.
std::unordered_map<quintptr, PieceReader*>::iterator findLocked(void* cookie)
{
    return readers.find(reinterpret_cast<quintptr>(cookie));
}

PieceReader* fromCookie(void* cookie)
{
    std::lock_guard<std::mutex> lock(readersLock);
    const auto it = findLocked(cookie);
    return it == readers.end() ? nullptr : it->second;
}
} // namespace

void PieceReader::install(mpv_handle* mpv)
{
    mpv_stream_cb_add_ro(mpv, kProtocol, nullptr, &PieceReader::open);
}

QString PieceReader::urlFor(const QString& path)
{
    StreamRegistry::Entry entry;
    if (!StreamRegistry::lookup(path, &entry))
        return path;
    try {
        if (!entry.handle.is_valid() || entry.handle.status({}).is_seeding)
            return path;
    } catch (...) {
        return path;
    }
    return kPrefix + path;
}

qint64 PieceReader::waits()
{
    return waitCount.load();
}

int PieceReader::waitingPiece()
{
    return waiting.load();
}

qint64 PieceReader::waitingForMs()
{
    const qint64 since = waitingSince.load();
    return waiting.load() >= 0 && since > 0 ? nowMs() - since : 0;
}

int PieceReader::windowStart()
{
    return lastWindow.load();
}

PieceReader::PieceReader(int fd, const StreamRegistry::Entry& entry)
    : m_fd(fd)
    , m_entry(entry)
{
}

PieceReader::~PieceReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int PieceReader::open(void*, char* uri, mpv_stream_cb_info* info)
{
    QString path = QString::fromUtf8(uri);
    if (!path.startsWith(kPrefix))
        return MPV_ERROR_LOADING_FAILED;
    path = path.mid(kPrefix.size());
    StreamRegistry::Entry entry;
    if (!StreamRegistry::lookup(path, &entry)) {
        // No longer streaming: read the file as it is.
        entry.size = QFileInfo(path).size();
        entry.pieceLength = 0;
    }
    // The library creates the file with its first piece: until then the reader opens it on
    // its first read, once that read's piece is there.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && entry.pieceLength <= 0)
        return MPV_ERROR_LOADING_FAILED;
    auto* reader = new PieceReader(fd, entry);
    reader->m_name = name;
    reader->m_detached = entry.pieceLength <= 0;
    {
        std::lock_guard<std::mutex> lock(readersLock);
        readers.emplace(++lastCookie, reader);
        info->cookie = reinterpret_cast<void*>(lastCookie);
    }
    info->read_fn = &PieceReader::read;
    info->seek_fn = &PieceReader::seek;
    info->size_fn = &PieceReader::size;
    info->close_fn = &PieceReader::close;
    info->cancel_fn = &PieceReader::cancel;
    return 0;
}

bool PieceReader::have(int piece)
{
    if (m_detached)
        return true;
    try {
        return m_entry.handle.have_piece(lt::piece_index_t(piece));
    } catch (...) {
        m_detached = true; // the torrent was removed from the session
        return true;
    }
}

void PieceReader::moveWindow(int piece)
{
    // A read that goes on where the window ends doubles the window (read-ahead for playback); a
    // read anywhere else is a jump (the container's index, a seek): the deadlines left behind
    // would only keep the bandwidth away from where the player is now, so they go, and the new
    // window starts with the one piece that is asked for.
    const bool onward = piece == m_windowEnd;
    const int most = int(qMax<qint64>(2, kMaxWindowBytes / m_entry.pieceLength));
    m_windowSize = onward ? qMin(m_windowSize * 2, most) : 1;
    if (!onward && m_windowEnd > 0)
        m_entry.handle.clear_piece_deadlines();
    m_windowStart = piece;
    m_windowEnd = qMin(piece + m_windowSize, m_entry.pieceCount);
    lastWindow.store(piece);
    for (int p = m_windowStart; p < m_windowEnd; ++p) {
        if (!m_entry.handle.have_piece(lt::piece_index_t(p)))
            m_entry.handle.set_piece_deadline(lt::piece_index_t(p), (p - m_windowStart) * kDeadlineStepMs);
    }
}

bool PieceReader::waitFor(int piece)
{
    if (have(piece))
        return true;
    ++waitCount;
    try {
        if (piece < m_windowStart || piece >= m_windowEnd)
            moveWindow(piece);
    } catch (...) {
        m_detached = true;
        return true;
    }
    waitingSince.store(nowMs());
    waiting.store(piece);
    bool got = false;
    while (!m_cancelled.load()) {
        if (have(piece)) {
            got = true;
            break;
        }
        // Woken by the session's news; the bound only covers news that never came as a wake
        // (the library notifies when its queue of alerts fills from empty, and the window's
        // thread may be slow to empty it).
        std::unique_lock<std::mutex> lock(m_wakeLock);
        m_wake.wait_for(lock, std::chrono::milliseconds(kWakeBoundMs),
                        [this] { return m_woken || m_cancelled.load(); });
        m_woken = false;
    }
    waiting.store(-1);
    static const bool trace = qEnvironmentVariableIsSet("ZEBO_TRACE_READS");
    if (trace)
        qDebug() << "READ WAITED" << piece << nowMs() - waitingSince.load() << "ms";
    return got;
}

int64_t PieceReader::read(void* cookie, char* buf, uint64_t nbytes)
{
    PieceReader* r = fromCookie(cookie);
    if (!r || r->m_cancelled.load())
        return -1;
    if (r->m_pos >= r->m_entry.size)
        return 0;
    qint64 n = qMin<qint64>(qint64(nbytes), r->m_entry.size - r->m_pos);
    if (!r->m_detached && r->m_entry.pieceLength > 0) {
        const qint64 absolute = r->m_entry.offset + r->m_pos;
        const int first = int(absolute / r->m_entry.pieceLength);
        if (!r->waitFor(first))
            return -1;
        // Read on through the pieces that are there, and stop before the first missing one.
        qint64 end = absolute + n;
        const int last = int((end - 1) / r->m_entry.pieceLength);
        for (int p = first + 1; p <= last; ++p) {
            if (!r->have(p)) {
                end = qint64(p) * r->m_entry.pieceLength;
                break;
            }
        }
        n = end - absolute;
    }
    if (r->m_fd < 0)
        r->m_fd = ::open(r->m_name.constData(), O_RDONLY | O_CLOEXEC);
    if (r->m_fd < 0)
        return -1;
    const ssize_t got = ::pread(r->m_fd, buf, size_t(n), off_t(r->m_pos));
    if (got < 0)
        return -1;
    r->m_pos += got;
    return got;
}

int64_t PieceReader::seek(void* cookie, int64_t offset)
{
    PieceReader* r = fromCookie(cookie);
    if (!r || offset < 0 || offset > r->m_entry.size)
        return MPV_ERROR_GENERIC;
    r->m_pos = offset;
    return offset;
}

int64_t PieceReader::size(void* cookie)
{
    const PieceReader* r = fromCookie(cookie);
    return r ? r->m_entry.size : MPV_ERROR_UNSUPPORTED;
}

void PieceReader::close(void* cookie)
{
    PieceReader* r = nullptr;
    {
        std::lock_guard<std::mutex> lock(readersLock);
        const auto it = findLocked(cookie);
        if (it == readers.end())
            return;
        r = it->second;
        readers.erase(it);
    }
    delete r;
}

void PieceReader::cancel(void* cookie)
{
    // Under the lock, so that a close on the player's stream thread cannot free the reader
    // while the flag is set.
    std::lock_guard<std::mutex> lock(readersLock);
    const auto it = findLocked(cookie);
    if (it != readers.end()) {
        it->second->m_cancelled.store(true);
        it->second->wake();
    }
}

void PieceReader::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_woken = true;
    }
    m_wake.notify_all();
}

void PieceReader::wakeAll()
{
    std::lock_guard<std::mutex> lock(readersLock);
    for (const auto& entry : readers)
        entry.second->wake();
}
