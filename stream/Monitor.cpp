#include "stream/Monitor.h"

#include "bridge/Bridge.h"
#include "bridge/CatalogueView.h"
#include "bridge/CommandSink.h"
#include "bridge/ObjectNames.h"
#include "bridge/Paths.h"
#include "search/ReleaseName.h"
#include "storage/PlayLog.h"
#include "stream/Cache.h"
#include "stream/MpvPlayer.h"
#include "stream/Playback.h"
#include "stream/Torrent.h"
#include "storage/FileUtil.h"
#include "stream/PieceReader.h"
#include "stream/StreamRegistry.h"
#include "stream/SubtitleFiles.h"
#include "stream/TorrentHandles.h"
#include "stream/VideoFiles.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <algorithm>

namespace {
// Both windows are given in bytes; headPiecesFor() and tailPiecesFor() turn them into whole
// pieces.
constexpr qint64 kHeadBytes = 14680064; // 14 MiB
constexpr qint64 kTailBytes = 12582912; // 12 MiB
constexpr qint64 kDeadlineDivisor = 49152;
// Compared with download_payload_rate, so in bytes per second.
constexpr int kDeadlineRate = 641000;
constexpr int kTailDeadlineRate = 513000;

QString isoNow()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}
} // namespace

// The libtorrent side of the file being streamed. prepare() fills the handle, the metadata and the
// file's place; status is replaced by the listener and by refresh().
struct Monitor::Private
{
    lt::torrent_handle handle;
    std::shared_ptr<const lt::torrent_info> torrentInfo;
    lt::torrent_status status;
    // The file's place in the torrent's byte space, where the files lie end to end and the pieces
    // are counted across them.
    qint64 fileOffset = 0;
    qint64 fileSize = 0;
    // The subtitle files beside the video: their index in the torrent, and whether they have
    // gone to the player.
    QList<int> subtitles;
    QList<int> subtitlesSent;

    // Small and wanted whole before the picture is: their pieces come first.
    void prioritizeSubtitles(std::vector<lt::download_priority_t>& priorities, qint64 pieceLength) const
    {
        const lt::file_storage& files = torrentInfo->files();
        for (const int i : subtitles) {
            const lt::file_index_t index(i);
            const qint64 first = files.file_offset(index) / pieceLength;
            // With pieces of 1000 bytes, a file of 1200 at offset 2500 covers bytes 2500 to 3699,
            // so pieces 2 to 3. An empty file counts as one byte, or last could fall before first.
            const qint64 last = (files.file_offset(index) + qMax<qint64>(1, files.file_size(index)) - 1) / pieceLength;
            for (qint64 p = first; p <= last && p < qint64(priorities.size()); ++p)
                priorities[std::size_t(p)] = lt::top_priority;
        }
    }
};

Monitor::Monitor(Torrent& torrent, Playback& playback, Cache& cache, PlayLog& playLog, const Bridge& bridge,
                 CommandSink& sink, const Paths& paths, CatalogueView& catalogue)
    : m_torrent(torrent)
    , m_playback(playback)
    , m_cache(cache)
    , m_playLog(playLog)
    , m_bridge(bridge)
    , m_sink(sink)
    , m_paths(paths)
    , m_catalogue(catalogue)
    , d(std::make_unique<Private>())
{
    checkTimer.setInterval(1000);
    waitTimer.setInterval(250);
    // Each tick asks the session for the news; the tick's work runs when the answer comes.
    TorrentHandles::setStatusListener(m_torrent, [this](const std::vector<lt::torrent_status>& statuses) {
        if (!d->handle.is_valid() || !checkTimer.isActive())
            return;
        for (const lt::torrent_status& status : statuses) {
            if (status.handle == d->handle)
                d->status = status;
        }
        checkTorrent();
    });
    connect(&waitTimer, &QTimer::timeout, this, &Monitor::showWait);
    // The episode's torrent removed (deleted from the history, the cache, by a remote) ends the
    // watch at once: the library destroys the torrent on its own thread soon after, and every
    // call on its handle from then on throws, the probe's late answer included.
    connect(&m_torrent, &Torrent::removed, this, [this](const QString& torrent) {
        if (hash.isEmpty() || torrent.compare(hash, Qt::CaseInsensitive) != 0)
            return;
        stop();
        hash.clear();
        d->handle = lt::torrent_handle();
    });
    // The library has stopped the torrent: without this the picture would just wait forever.
    connect(&m_torrent, &Torrent::diskError, this, [this](const QString& torrent, const QString& message) {
        if (torrent == hash && checkTimer.isActive())
            m_bridge.callMethod(ObjectName::PageTv, QStringLiteral("message"), QStringLiteral("_DiskError"), message);
    });
}

Monitor::~Monitor()
{
    // The listener captures this object, so it has to be gone before the object is.
    TorrentHandles::setStatusListener(m_torrent, {});
}

int Monitor::headPiecesFor(qint64 length, int count)
{
    if (length <= 0)
        return 0;
    // Pieces of 4 MiB give 14 / 4 = 3 whole pieces. Pieces of 16 MiB would give 0 and are raised
    // to 1, so there is a head window at every valid piece length.
    int head = int(qMax<qint64>(1, kHeadBytes / length));
    // A torrent smaller than the window would never finish buffering.
    return count > 0 ? qMin(head, count) : head;
}

int Monitor::tailPiecesFor(qint64 length, int count)
{
    if (length <= 0)
        return 0;
    // Pieces of 4 MiB give 3. Unlike the head this may be 0, as with pieces of 16 MiB, and there
    // is then no tail window.
    return int(qMin<qint64>(kTailBytes / length, count));
}

int Monitor::deadlineFor(qint64 length)
{
    // The whole-number division comes first, so the result is a multiple of 1000 ms: 4 MiB is
    // 4194304 / 49152 = 85, hence 85000.
    return int((length / kDeadlineDivisor) * 1000);
}

QString Monitor::statusText(qint64 done, qint64 wanted, qint64 rate)
{
    // Until the torrent's files are known there is no size to count against.
    if (wanted <= 0)
        return QString::number(rate / 1000) + QStringLiteral(" kB/s");
    // Counts in decimal units and cuts off fractions: 123,456,789 of 700,000,000 bytes at
    // 2,500,000 a second shows 123/700 MB and 2500 kB/s.
    return QString::number(done / 1000000) + QLatin1Char('/') + QString::number(wanted / 1000000)
           + QStringLiteral(" MB    ") + QString::number(rate / 1000) + QStringLiteral(" kB/s");
}

QList<QPair<double, double>> Monitor::presentRanges(const QBitArray& have, qint64 length, qint64 offset,
                                                    qint64 size)
{
    QList<QPair<double, double>> ranges;
    if (length <= 0 || size <= 0)
        return ranges;
    const int first = int(offset / length);
    // Limited by the piece map too. An empty map makes last -1 and the loop does not run.
    const int last = qMin(int((offset + size - 1) / length), have.size() - 1);
    for (int p = first; p <= last; ++p) {
        if (!have.testBit(p))
            continue;
        const double from = double(qMax(qint64(p) * length, offset) - offset) / size;
        const double to = double(qMin(qint64(p + 1) * length, offset + size) - offset) / size;
        if (!ranges.isEmpty() && p > first && have.testBit(p - 1))
            ranges.last().second = to;
        else
            ranges.append({from, to});
    }
    return ranges;
}

void Monitor::start(QString h, QString id, QString ep, bool play, int file)
{
    // Has to run while state, filePath and the piece numbers still describe the previous file:
    // stop() takes that file out of the registry and may restore its priorities.
    stop();
    fileIndex = file;
    // Comes before prepare(), whose identify() compares the episode held by m_playback with the
    // new hash.
    m_playback.setStreaming(h);
    hash = h;
    programId = id;
    episode = ep;
    autoPlay = play;
    if (!prepare())
        return;
    // The window's player opens the file itself when it is free: one core for the episode.
    probe.usePlayer(qobject_cast<MpvPlayer*>(m_bridge.find(ObjectName::Video)));
    connect(&probe, &Probe::started, this, &Monitor::started, Qt::UniqueConnection);
    connect(&probe, &Probe::error, this, &Monitor::error, Qt::UniqueConnection);
    connect(&checkTimer, &QTimer::timeout, this, [this] { TorrentHandles::requestStatus(m_torrent); },
            Qt::UniqueConnection);
    // Set before the timer and the probe start, as the handlers of both go by it.
    state = QStringLiteral("buffering");
    ticks = 0;
    deadlineMs = 0;
    presentAtPlay.clear();
    checkTimer.start(1000);
    // The probe starts at once: its reads decide which pieces come first.
    probe.play(filePath);
    // Asks for a status directly, so that the window has figures without waiting for the first
    // tick's answer.
    refresh();
    checkTorrent();
}

void Monitor::stop()
{
    m_bridge.callMethod(ObjectName::Play, QStringLiteral("rotate"), QStringLiteral("0"));
    // Cut before probe.stop(), so that nothing the probe reports while stopping reaches this
    // object. The timer is cut as well because start() connects it again, and a second handler
    // would double the requests.
    disconnect(&probe, nullptr, this, nullptr);
    disconnect(&checkTimer, nullptr, this, nullptr);
    ticks = 0;
    checkTimer.stop();
    waitTimer.stop();
    // -1 stands for no wait shown; the property is written just when there is something to hide.
    if (shownWait >= 0)
        m_bridge.setProperty(ObjectName::PageTv, QStringLiteral("m_readerWait"), -1);
    shownWait = -1;
    probe.stop();
    // While buffering the torrent may still be held to the few pieces the probe needs; without
    // this it would stay so after being let go. Once handOver() has run, the priorities are back
    // already.
    if (state == QLatin1String("buffering") || state == QLatin1String("buffering2"))
        restorePriorities();
    if (!filePath.isEmpty())
        StreamRegistry::remove(filePath);
    // Empty lists and -1 clear the file choice, which chooseFile() fills again.
    m_bridge.callMethod(ObjectName::Player, QStringLiteral("setFiles"), QStringList(), QVariantList(), -1);
}

bool Monitor::prepare()
{
    lt::torrent_handle& handle = d->handle;
    handle = TorrentHandles::find(m_torrent, hash);
    if (!handle.is_valid())
        return false;
    d->torrentInfo = handle.torrent_file();
    if (!d->torrentInfo)
        return false;
    pieceLength = d->torrentInfo->piece_length();
    if (pieceLength == 0)
        return false;
    pieceCount = d->torrentInfo->num_pieces();
    headPieces = headPiecesFor(pieceLength, pieceCount);
    tailPieces = tailPiecesFor(pieceLength, pieceCount);
    piecePercent = QList<qint32>();
    piecePercent.reserve(pieceCount);
    for (int i = 0; i < pieceCount; ++i)
        piecePercent.append(0);

    fileIndex = chooseFile(fileIndex);
    const lt::file_storage& files = d->torrentInfo->files();
    const lt::file_index_t index(fileIndex);
    filePath = QFileInfo(m_paths.cache + QLatin1Char('/') + hash + QLatin1Char('/')
                         + QString::fromStdString(files.file_path(index)))
                   .absoluteFilePath();
    StreamRegistry::Entry entry;
    entry.handle = handle;
    entry.offset = d->fileOffset = files.file_offset(index);
    entry.size = d->fileSize = files.file_size(index);
    firstPiece = int(d->fileOffset / pieceLength);
    lastPiece = int((d->fileOffset + qMax<qint64>(1, d->fileSize) - 1) / pieceLength);
    entry.pieceLength = pieceLength;
    entry.pieceCount = pieceCount;
    StreamRegistry::add(filePath, entry);
    d->subtitles.clear();
    d->subtitlesSent.clear();
    for (const lt::file_index_t i : files.file_range()) {
        const QString path = QFileInfo(m_paths.cache + QLatin1Char('/') + hash + QLatin1Char('/')
                                       + QString::fromStdString(files.file_path(i)))
                                 .absoluteFilePath();
        if (i != index && SubtitleFiles::belongsTo(path, filePath) && SubtitleFiles::withinCap(path, files.file_size(i)))
            d->subtitles.append(static_cast<int>(i));
    }

    const QString fileName = QFileInfo(filePath).fileName();
    m_bridge.setProperty(ObjectName::FileName, QStringLiteral("text"), fileName);
    identify(fileName);
    m_bridge.callMethod(ObjectName::TitleEpisode, QStringLiteral("setText"), title, episode, airDate);
    m_sink.command(QStringLiteral("update|program|") + programId + QLatin1Char('|') + episode);
    m_bridge.setProperty(ObjectName::Player, QStringLiteral("m_id"), programId);
    qDebug() << "Pieces Needed =" << headPieces << "Piece Length =" << pieceLength;
    m_bridge.callMethod(ObjectName::Play, QStringLiteral("rotate"), QStringLiteral("1"));

    const QStringList now = isoNow().split(QLatin1Char('T'));
    // The same eight fields as a play-log record, the position included.
    const QString line = QStringList{programId, episode, hash, QString(now.value(0)).replace(QLatin1Char('-'), QLatin1Char('.')),
                                     now.value(1), QStringLiteral("0"), filePath, title}
                             .join(QLatin1Char('\t'));
    m_bridge.callMethod(ObjectName::PageHistory, QStringLiteral("add"), line, QStringLiteral("1"));
    m_bridge.callMethod(ObjectName::PageCache, QStringLiteral("add"), filePath, fileName, hash);
    m_bridge.callMethod(ObjectName::PageBrowse, QStringLiteral("unsetHasNew"), programId, episode);

    saveRecord(false);

    QSettings settings;
    settings.setValue(QStringLiteral("lastProgram"), programId);
    settings.setValue(QStringLiteral("lastEpisode"), episode);
    settings.setValue(QStringLiteral("lastFileName"), filePath);
    settings.setValue(QStringLiteral("lastHash"), hash);

    // Until the probe has the tracks, only what its reads ask for (deadlines) is fetched: pieces
    // fetched in order meanwhile would stand in the peers' queues before an index at the end.
    // The file's first piece is read first whatever the container: it stays wanted, which also
    // keeps the peers from choking a torrent that momentarily wants nothing.
    wantOnlyThisFile();
    if (!handle.status({}).is_seeding) {
        std::vector<lt::download_priority_t> none(std::size_t(pieceCount), lt::dont_download);
        none[std::size_t(d->fileOffset / pieceLength)] = lt::top_priority;
        d->prioritizeSubtitles(none, pieceLength);
        handle.prioritize_pieces(none);
    }

    TorrentHandles::saveResume(m_torrent, handle);
    return true;
}

void Monitor::identify(const QString& fileName)
{
    // The catalogue names its own episodes. One from outside is named by whoever found it (a
    // magnet's display name, a torrent's name), by its record after a restart, and at the least
    // by its file's release name.
    const Playback::Episode& known = m_playback.streaming();
    // The episode held by m_playback may belong to another torrent; it counts only if the hash
    // agrees.
    const bool handedOver = known.hash == hash;
    const QJsonObject saved = m_playLog.record(hash);
    const ReleaseName release = ReleaseName::parse(fileName);
    title = m_catalogue.program(programId).value(QStringLiteral("title")).toString();
    // The first text that is not empty wins: the catalogue's title, then the one handed over, the
    // saved one and the one read from the file name.
    for (const QString& candidate : {handedOver ? known.title : QString(), saved.value(QStringLiteral("title")).toString(),
                                     release.title}) {
        if (title.isEmpty())
            title = candidate;
    }
    // An episode passed to start() stays as it is; the candidates serve when it came empty.
    for (const QString& candidate : {handedOver ? known.episode : QString(), saved.value(QStringLiteral("episode")).toString(),
                                     release.episode}) {
        if (episode.isEmpty())
            episode = candidate;
    }
    // title was overwritten above and episode by start(), but the date would still be that of the
    // previous file.
    airDate.clear();
    for (const QString& candidate : {handedOver ? known.date : QString(), saved.value(QStringLiteral("airDate")).toString(),
                                     release.date}) {
        if (airDate.isEmpty())
            airDate = candidate;
    }
}

int Monitor::chooseFile(int asked)
{
    const QList<VideoFiles::File> videos = VideoFiles::of(m_torrent, hash);
    const auto isVideo = [&videos](int index) {
        return std::any_of(videos.begin(), videos.end(), [index](const VideoFiles::File& f) { return f.index == index; });
    };
    int chosen = asked;
    if (!isVideo(chosen))
        chosen = m_playLog.record(hash).value(QStringLiteral("fileIndex")).toInt(-1);
    // The largest video file; the largest of any kind only where none is named as a video
    // (a subtitle or an extra larger than the episode is not the episode).
    if (!isVideo(chosen) && !videos.isEmpty())
        chosen = std::max_element(videos.begin(), videos.end(), [](const VideoFiles::File& a, const VideoFiles::File& b) {
                     return a.size < b.size;
                 })->index;
    if (!isVideo(chosen))
        chosen = TorrentHandles::largestFile(d->handle);
    QStringList rows;
    QVariantList indexes;
    int current = -1;
    if (videos.size() > 1) {
        for (const VideoFiles::File& file : videos) {
            if (file.index == chosen)
                current = rows.size();
            rows.append(VideoFiles::label(file));
            indexes.append(file.index);
        }
    }
    m_bridge.callMethod(ObjectName::Player, QStringLiteral("setFiles"), rows, indexes, current);
    return chosen;
}

void Monitor::wantOnlyThisFile()
{
    const lt::file_storage& files = d->torrentInfo->files();
    // Starts with no file wanted and raises the video and its subtitles, so the rest of a season
    // pack is not fetched along with the episode.
    std::vector<lt::download_priority_t> priorities(std::size_t(files.num_files()), TorrentHandles::kUnwantedFile);
    priorities[std::size_t(fileIndex)] = lt::default_priority;
    for (const int i : qAsConst(d->subtitles))
        priorities[std::size_t(i)] = lt::default_priority;
    // File priorities set piece priorities in turn: they go first, the pieces' own after them.
    d->handle.prioritize_files(priorities);
}

void Monitor::switchFile(int index)
{
    // An empty hash means nothing has been started; choosing the current file again must not
    // restart it.
    if (hash.isEmpty() || index == fileIndex)
        return;
    // The file playing is let go before its reader and its place in the stream registry.
    m_bridge.callMethod(ObjectName::Player, QStringLiteral("stopVideo"));
    start(hash, programId, episode, true, index);
}

void Monitor::restorePriorities()
{
    if (!d->handle.is_valid() || pieceCount <= 0)
        return;
    // The torrent can be removed between the check above and these calls, and libtorrent then
    // throws. There is nothing left to order in that case.
    try {
        // The head window first, then everything else in order. The file's last piece comes with
        // the head: a Matroska file keeps its seek index (cues) there, and a seek that has to
        // fetch it first waits a piece longer.
        std::vector<lt::download_priority_t> priorities(std::size_t(pieceCount), lt::dont_download);
        // With firstPiece 10, lastPiece 50 and a head of 3, pieces 10 to 12 get top priority and
        // 13 to 49 the default; pieces outside the file stay unwanted.
        for (int i = firstPiece; i <= lastPiece && i < pieceCount; ++i)
            priorities[std::size_t(i)] = i < firstPiece + headPieces ? lt::top_priority : lt::default_priority;
        if (d->fileSize > 0) {
            const qint64 last = (d->fileOffset + d->fileSize - 1) / pieceLength;
            if (last >= 0 && last < pieceCount)
                priorities[std::size_t(last)] = lt::top_priority;
        }
        // The list replaces the priority of every piece, so the subtitles have to be put in again
        // each time.
        d->prioritizeSubtitles(priorities, pieceLength);
        d->handle.prioritize_pieces(priorities);
    } catch (...) {
    }
}

void Monitor::saveRecord(bool progressOnly)
{
    if (progressOnly) {
        // A record without a file name is left alone, so a tick does not write one that consists
        // of progress alone.
        if (m_playLog.record(hash).contains(QStringLiteral("fileName")))
            m_playLog.updateRecord(hash, QJsonObject{{QStringLiteral("progress"), progress()}});
        return;
    }
    const QStringList now = isoNow().split(QLatin1Char('T'));
    QJsonObject fields{{QStringLiteral("filePath"), filePath},
                       {QStringLiteral("fileIndex"), fileIndex},
                       {QStringLiteral("fileName"), QFileInfo(filePath).fileName()},
                       {QStringLiteral("hash"), hash},
                       {QStringLiteral("id"), programId},
                       {QStringLiteral("episode"), episode},
                       {QStringLiteral("date"), QString(now.value(0)).replace(QLatin1Char('-'), QLatin1Char('.'))},
                       {QStringLiteral("time"), now.value(1)},
                       {QStringLiteral("title"), title}};
    if (!airDate.isEmpty())
        fields.insert(QStringLiteral("airDate"), airDate);
    m_playLog.updateRecord(hash, fields);
}

double Monitor::progress() const
{
    return double(d->status.progress);
}

int Monitor::countPresent(int from, int to) const
{
    const lt::typed_bitfield<lt::piece_index_t>& pieces = d->status.pieces;
    int count = 0;
    // The range is half open and cut to the piece map; a status without a map therefore counts 0.
    for (int i = qMax(0, from); i < to && i < pieces.size(); ++i) {
        if (pieces.get_bit(lt::piece_index_t(i)))
            ++count;
    }
    return count;
}

int Monitor::waitPercent() const
{
    const int piece = PieceReader::waitingPiece();
    // A negative piece means that no reader is waiting; the upper bound guards the lookup below.
    if (piece < 0 || piece >= piecePercent.size())
        return 0;
    // A finished piece leaves the download queue, so piecePercent may keep an older figure for it.
    // The piece map is asked first.
    if (countPresent(piece, piece + 1) > 0)
        return 100;
    return piecePercent.at(piece);
}

QBitArray Monitor::presentPieces() const
{
    const lt::typed_bitfield<lt::piece_index_t>& pieces = d->status.pieces;
    QBitArray have(pieces.size());
    for (int i = 0; i < pieces.size(); ++i)
        have.setBit(i, pieces.get_bit(lt::piece_index_t(i)));
    return have;
}

void Monitor::showRanges()
{
    QVariantList ranges;
    // The inner QVariant keeps the pairs apart: appending a bare list would join its elements on,
    // giving 0, 0.5, 0.8, 1 instead of two pairs.
    for (const auto& range : presentRanges(presentPieces(), pieceLength, d->fileOffset, d->fileSize))
        ranges.append(QVariant(QVariantList{range.first, range.second}));
    m_bridge.setProperty(ObjectName::Position, QStringLiteral("m_ranges"), ranges);
}

// Passes the file from the probe to the player. started() calls it directly and a tick may call it
// too; moving state on to updating makes a further call do nothing.
void Monitor::handOver()
{
    if (state != QLatin1String("approved"))
        return;
    // presentAtPlay is to hold the pieces of this moment, not those of the last tick.
    refresh();
    presentAtPlay = presentPieces();
    // Ends the restriction to what the probe asked for: from now on the whole file is fetched,
    // head first.
    restorePriorities();
    m_bridge.callMethod(ObjectName::Play, QStringLiteral("rotate"), QStringLiteral("0"));
    // Listed before the limit is checked, so that the check takes place with this file known.
    m_cache.add(filePath);
    m_cache.checkCache();
    // The last field is 0 when playback is to start by itself and 1 when not.
    m_sink.command(QStringLiteral("play|") + filePath + QLatin1Char('|') + hash + QLatin1Char('|') + programId
               + QLatin1Char('|') + episode + QLatin1Char('|') + (autoPlay ? QLatin1Char('0') : QLatin1Char('1')));
    state = QStringLiteral("updating");
    waitTimer.start();
    emit played(QStringLiteral("play|") + QFileInfo(filePath).fileName() + QLatin1Char('|') + hash
                          + QLatin1Char('|') + programId + QLatin1Char('|') + episode);
}

void Monitor::checkTorrent()
{
    if (!d->handle.is_valid())
        return;
    lt::torrent_handle& handle = d->handle;
    const QString statusLine = getStatus();

    // Once playing, a fast download also gets deadlines for the head window; before that the
    // probe's reads alone set them.
    if (deadlineMs == 0 && state == QLatin1String("updating")
        && d->status.download_payload_rate >= kDeadlineRate) {
        // A nonzero value also keeps later ticks from setting the deadlines again. Pieces of 4 MiB
        // are due in 85 seconds.
        deadlineMs = deadlineFor(pieceLength);
        for (int i = firstPiece; i < firstPiece + headPieces && i <= lastPiece; ++i) {
            if (countPresent(i, i + 1) == 0)
                handle.set_piece_deadline(lt::piece_index_t(i), deadlineMs);
        }
    }

    if (state == QLatin1String("buffering")) {
        probe.play(filePath);
        fillMap();
        m_bridge.callMethod(ObjectName::PageTv, QStringLiteral("message"), QStringLiteral("_BufferingW"),
                      QStringLiteral(" ") + QString::number(waitPercent()) + QLatin1Char('%'));
    } else if (state == QLatin1String("buffering2")) {
        // A file shorter than the tail window waits for its own pieces alone: with a window of 3
        // and a file of 2 pieces, 2 are enough.
        const int tail = qMin(tailPieces, lastPiece - firstPiece + 1);
        // With lastPiece 50 and a tail of 3 this looks at pieces 48 to 50. Once they are present
        // the probe tries again on every third tick.
        if (countPresent(lastPiece + 1 - tail, lastPiece + 1) >= tail && ticks % 3 == 0)
            probe.play(filePath);
    } else if (state == QLatin1String("approved")) {
        handOver();
    }
    // Tested apart from the chain above, so a tick that has just handed over can send finished
    // subtitles too. They follow the play command, as they belong to the file it opens.
    if (state == QLatin1String("updating"))
        sendSubtitles();

    m_bridge.setProperty(ObjectName::Position, QStringLiteral("m_value2"), progress());
    showRanges();
    m_bridge.setProperty(ObjectName::TorrentStatus, QStringLiteral("text"), statusLine);

    ++ticks;
    // About every 30 seconds at one tick a second. The progress record below is written on ticks
    // 1, 31 and 61, beside these and not with them.
    if (ticks % 30 == 0) {
        TorrentHandles::saveResume(m_torrent, handle);
        m_cache.update(filePath);
    }
    if (ticks % 30 == 1)
        saveRecord(true);
}

void Monitor::sendSubtitles()
{
    if (d->subtitles.size() == d->subtitlesSent.size())
        return;
    std::vector<std::int64_t> done;
    d->handle.file_progress(done, lt::torrent_handle::piece_granularity);
    const lt::file_storage& files = d->torrentInfo->files();
    for (const int i : qAsConst(d->subtitles)) {
        const lt::file_index_t index(i);
        if (d->subtitlesSent.contains(i) || std::size_t(i) >= done.size() || done[std::size_t(i)] < files.file_size(index))
            continue;
        d->subtitlesSent.append(i);
        const QString path = QFileInfo(m_paths.cache + QLatin1Char('/') + hash + QLatin1Char('/')
                                       + QString::fromStdString(files.file_path(index)))
                                 .absoluteFilePath();
        qDebug().noquote() << "SUBTITLE FILE" << QFileInfo(path).fileName();
        m_sink.command(QStringLiteral("subtitle|") + path);
    }
}

void Monitor::started()
{
    // A picture without sound plays (silently); sound without a picture is not an episode.
    if (probe.videoStream() < 0) {
        // The connections and state stay as they are, so a later attempt by the probe can still
        // succeed.
        qDebug() << "STREAM NOT READY !!!";
        return;
    }
    disconnect(&probe, nullptr, this, nullptr);
    // handOver() does nothing in any other state, so this has to be set before the call below.
    state = QStringLiteral("approved");
    probe.handOver();
    m_bridge.callMethod(ObjectName::PageTv, QStringLiteral("message"), QString(), QString());
    qDebug() << "PLAYABLE";
    // The player takes over at once rather than at the next tick.
    handOver();
}

void Monitor::error(QString message)
{
    if (state == QLatin1String("buffering")) {
        state = QStringLiteral("buffering2");
        m_bridge.callMethod(ObjectName::PageTv, QStringLiteral("message"), QStringLiteral("_BufferingTail"),
                        QString());
        m_bridge.callMethod(ObjectName::Play, QStringLiteral("rotate"), QStringLiteral("2"));
        lt::torrent_handle& handle = d->handle;
        restorePriorities();
        const int tailStart = qMax(firstPiece, lastPiece + 1 - tailPieces);
        try {
            for (int i = lastPiece; i >= tailStart; --i)
                handle.piece_priority(lt::piece_index_t(i), lt::top_priority);
            if (d->status.download_payload_rate >= kTailDeadlineRate && tailPieces > 0) {
                for (int i = lastPiece; i >= tailStart; --i)
                    handle.set_piece_deadline(lt::piece_index_t(i), deadlineMs);
            }
        } catch (const std::exception& e) {
            qDebug() << "TORRENT GONE:" << e.what();
        }
    }
    qDebug() << "PROBE ERROR:" << message;
}

void Monitor::showWait()
{
    // Short waits are the normal rhythm of a stream; only one the user could notice is shown.
    constexpr qint64 kNoticeableMs = 400;
    if (!d->handle.is_valid())
        return;
    int percent = -1;
    if (PieceReader::waitingForMs() >= kNoticeableMs) {
        // After the hand-over the ticks no longer fill the map, so it is brought up to date here
        // before it is read.
        fillMap();
        percent = waitPercent();
    }
    // The timer fires four times a second; the window hears of changes alone, and -1 takes the
    // display away.
    if (percent != shownWait) {
        shownWait = percent;
        m_bridge.setProperty(ObjectName::PageTv, QStringLiteral("m_readerWait"), percent);
    }
}

void Monitor::fillMap()
{
    std::vector<lt::partial_piece_info> queue;
    d->handle.get_download_queue(queue);
    // The queue lists pieces in progress; the others keep their last figure. A piece with 64 of
    // 256 blocks finished gets 25.
    for (const lt::partial_piece_info& piece : queue) {
        const int index = static_cast<int>(piece.piece_index);
        if (index >= 0 && index < piecePercent.size() && piece.blocks_in_piece > 0)
            piecePercent[index] = int(piece.finished * 100.0 / piece.blocks_in_piece);
    }
}

QString Monitor::getStatus()
{
    const lt::torrent_status& status = d->status;
    if (!status.has_metadata || d->fileSize <= 0)
        return statusText(0, 0, status.download_payload_rate);
    // Counted against the episode's file: what the library wants at a given moment is only what
    // the player needs next (a piece or two while the file opens), not the size of the episode.
    double present = 0;
    // The fractions add up to the part of the file that is present: 0 to 0.5 and 0.75 to 1 of 800
    // MB make 600 MB.
    for (const auto& range : presentRanges(presentPieces(), pieceLength, d->fileOffset, d->fileSize))
        present += range.second - range.first;
    return statusText(qint64(present * double(d->fileSize)), d->fileSize, status.download_payload_rate);
}

// Waits for the session's answer, unlike the request a tick posts. start() and handOver() use it
// where they need the figures at once.
void Monitor::refresh()
{
    // One query a tick, with the piece map, replaces a piece test per piece.
    try {
        d->status = d->handle.status(lt::torrent_handle::query_pieces);
    } catch (...) {
        // A torrent that has gone away then reads as one without pieces or speed, instead of
        // keeping its old figures.
        d->status = lt::torrent_status();
    }
}
