#include "stream/episode/Monitor.h"

#include "bridge/Bridge.h"
#include "bridge/CatalogueView.h"
#include "bridge/CommandSink.h"
#include "bridge/ObjectNames.h"
#include "bridge/Paths.h"
#include "search/ReleaseName.h"
#include "storage/PlayLog.h"
#include "stream/episode/Cache.h"
#include "stream/player/MpvPlayer.h"
#include "stream/episode/NowPlaying.h"
#include "stream/episode/Playback.h"
#include "stream/torrent/Torrent.h"
#include "storage/FileUtil.h"
#include "stream/torrent/PieceReader.h"
#include "stream/torrent/StreamRegistry.h"
#include "stream/player/SubtitleFiles.h"
#include "stream/torrent/TorrentHandles.h"
#include "stream/torrent/VideoFiles.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QStandardPaths>

#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <algorithm>

namespace {
constexpr qint64 kHeadBytes = 14680064; // 14 MiB
constexpr qint64 kTailBytes = 12582912; // 12 MiB
constexpr qint64 kDeadlineDivisor = 49152;
constexpr int kDeadlineRate = 641000;
constexpr int kTailDeadlineRate = 513000;

NowPlaying* engineView(const Bridge& bridge)
{
    QQmlEngine* engine = bridge.engine();
    if (!engine)
        return nullptr;
    const int type = qmlTypeId("Zebo.Media", 1, 0, "NowPlaying");
    return type < 0 ? nullptr : engine->singletonInstance<NowPlaying*>(type);
}

QString isoNow()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}
} // namespace

struct Monitor::Private
{
    // The torrent watched and its file on disk.
    QString hash;
    QString filePath;
    lt::torrent_handle handle;
    std::shared_ptr<const lt::torrent_info> torrentInfo;
    lt::torrent_status status;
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
    m_view = engineView(bridge);
    if (!m_view) {
        m_ownView = std::make_unique<NowPlaying>();
        m_view = m_ownView.get();
    }
    connect(&m_playback, &Playback::watchRequested, this, &Monitor::start);
    connect(&m_playback, &Playback::streamingChanged, this, [this] {
        const Episode& e = episode();
        if (e.hash.isEmpty()) {
            m_view->clear();
            return;
        }
        m_view->setIdentity(e.hash, e.id, e.episode, e.title, e.date, e.filePath);
    });
    checkTimer.setInterval(1000);
    waitTimer.setInterval(250);
    // Each tick asks the session for the news; the tick's work runs when the answer comes.
    TorrentHandles::setStatusListener(m_torrent, [this](const std::vector<lt::torrent_status>& statuses) {
        if (!d->handle.is_valid() || !checkTimer.isActive())
            return;
        bool news = false;
        for (const lt::torrent_status& status : statuses) {
            if (status.handle == d->handle) {
                d->status = status;
                news = true;
            }
        }
        if (news)
            showDownload();
        checkTorrent();
    });
    connect(&waitTimer, &QTimer::timeout, this, &Monitor::showWait);
    // The episode's torrent removed (deleted from the history, the cache, by a remote) ends the
    // watch at once: the library destroys the torrent on its own thread soon after, and every
    // call on its handle from then on throws, the probe's late answer included.
    connect(&m_torrent, &Torrent::removed, this, [this](const QString& torrent) {
        if (d->hash.isEmpty() || torrent.compare(d->hash, Qt::CaseInsensitive) != 0)
            return;
        stop();
        d->hash.clear();
        d->handle = lt::torrent_handle();
    });
    // The library has stopped the torrent: without this the picture would just wait forever.
    connect(&m_torrent, &Torrent::diskError, this,
            [this](const QString& torrent, const QString& message, const QString& folder) {
                if (torrent == d->hash && checkTimer.isActive())
                    m_view->setNotice(QStringLiteral("_DiskError"), message, folder);
            });
    connect(&m_torrent, &Torrent::diskRecovered, this, [this](const QString& torrent) {
        if (torrent == d->hash && m_view->notice() == QLatin1String("_DiskError"))
            m_view->setNotice({});
    });
    // Without a word the picture would just wait while the library drops the peers that sent
    // bad data and looks for others. A disk fault, which stops the torrent, stands before it.
    connect(&m_torrent, &Torrent::corruptData, this, [this](const QString& torrent) {
        if (torrent == d->hash && checkTimer.isActive() && m_view->notice().isEmpty())
            m_view->setNotice(QStringLiteral("_CorruptData"));
    });
    connect(&m_torrent, &Torrent::corruptDataOver, this, [this](const QString& torrent) {
        if (torrent == d->hash && m_view->notice() == QLatin1String("_CorruptData"))
            m_view->setNotice({});
    });
}

Monitor::~Monitor()
{
    TorrentHandles::setStatusListener(m_torrent, {});
}

int Monitor::headPiecesFor(qint64 length, int count)
{
    if (length <= 0)
        return 0;
    int head = int(qMax<qint64>(1, kHeadBytes / length));
    // A torrent smaller than the window would never finish buffering.
    return count > 0 ? qMin(head, count) : head;
}

int Monitor::tailPiecesFor(qint64 length, int count)
{
    if (length <= 0)
        return 0;
    return int(qMin<qint64>(kTailBytes / length, count));
}

int Monitor::deadlineFor(qint64 length)
{
    return int((length / kDeadlineDivisor) * 1000);
}

QList<QPair<double, double>> Monitor::presentRanges(const QBitArray& have, qint64 length, qint64 offset,
                                                    qint64 size)
{
    QList<QPair<double, double>> ranges;
    if (length <= 0 || size <= 0)
        return ranges;
    const int first = int(offset / length);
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

const Episode& Monitor::episode() const
{
    return m_playback.streaming();
}

bool Monitor::watching(const QString& torrent) const
{
    return checkTimer.isActive() && d->hash == torrent;
}

QString Monitor::filePath() const
{
    return d->handle.is_valid() ? episode().filePath : QString();
}

void Monitor::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    switch (state) {
    case State::Opening:
        m_view->setStage(NowPlaying::Opening);
        break;
    case State::OpeningTail:
        m_view->setStage(NowPlaying::OpeningTail);
        break;
    case State::Approved:
    case State::Playing:
        m_view->setStage(NowPlaying::Playing);
        break;
    case State::Idle:
        m_view->setStage(NowPlaying::Idle);
        break;
    }
    emit stateChanged(state);
}

void Monitor::start(bool play)
{
    stop();
    autoPlay = play;
    if (!prepare())
        return;
    // The window's player opens the file itself when it is free: one core for the episode.
    probe.usePlayer(qobject_cast<MpvPlayer*>(m_bridge.find(ObjectName::Video)));
    connect(&probe, &Probe::started, this, &Monitor::started, Qt::UniqueConnection);
    connect(&probe, &Probe::error, this, &Monitor::error, Qt::UniqueConnection);
    connect(&checkTimer, &QTimer::timeout, this, [this] { TorrentHandles::requestStatus(m_torrent); },
            Qt::UniqueConnection);
    setState(State::Opening);
    ticks = 0;
    deadlineMs = 0;
    presentAtPlay.clear();
    checkTimer.start(1000);
    if (m_torrent.receivingCorrupt(d->hash))
        m_view->setNotice(QStringLiteral("_CorruptData"));
    // The probe starts at once: its reads decide which pieces come first.
    probe.play(episode().filePath);
    refresh();
    showDownload();
    checkTorrent();
}

void Monitor::stop()
{
    disconnect(&probe, nullptr, this, nullptr);
    disconnect(&checkTimer, nullptr, this, nullptr);
    ticks = 0;
    checkTimer.stop();
    waitTimer.stop();
    m_view->setWaitPercent(-1);
    m_view->setNotice({});
    probe.stop();
    if (m_state == State::Opening || m_state == State::OpeningTail)
        restorePriorities();
    if (!d->filePath.isEmpty())
        StreamRegistry::remove(d->filePath);
    d->filePath.clear();
    setState(State::Idle);
    m_view->setFiles({}, {}, -1);
}

bool Monitor::prepare()
{
    Episode e = episode();
    d->hash = e.hash;
    lt::torrent_handle& handle = d->handle;
    handle = TorrentHandles::find(m_torrent, e.hash);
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

    const int fileIndex = chooseFile(e.fileIndex);
    if (fileIndex < 0) {
        // Nothing here a player can open (an archive, documents): said, and nothing is fetched.
        qDebug() << "NO VIDEO FILE IN" << e.hash;
        m_view->setIdentity(e.hash, e.id, e.episode, e.title, e.date, QString());
        m_view->setNotice(QStringLiteral("_NoVideoFile"));
        std::vector<lt::download_priority_t> none(std::size_t(d->torrentInfo->files().num_files()), lt::dont_download);
        handle.prioritize_files(none);
        return false;
    }
    const lt::file_storage& files = d->torrentInfo->files();
    const lt::file_index_t index(fileIndex);
    const QString filePath = QFileInfo(m_paths.cache + QLatin1Char('/') + e.hash + QLatin1Char('/')
                                       + QString::fromStdString(files.file_path(index)))
                                 .absoluteFilePath();
    d->filePath = filePath;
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
        const QString path = QFileInfo(m_paths.cache + QLatin1Char('/') + e.hash + QLatin1Char('/')
                                       + QString::fromStdString(files.file_path(i)))
                                 .absoluteFilePath();
        if (i != index && SubtitleFiles::belongsTo(path, filePath) && SubtitleFiles::withinCap(path, files.file_size(i)))
            d->subtitles.append(static_cast<int>(i));
    }

    const QString fileName = QFileInfo(filePath).fileName();
    e = identify(e, fileName);
    e.fileIndex = fileIndex;
    e.filePath = filePath;
    m_playback.describe(e);
    m_sink.command(QStringLiteral("update|program|") + e.id + QLatin1Char('|') + e.episode);
    qDebug() << "Pieces Needed =" << headPieces << "Piece Length =" << pieceLength;

    const QStringList now = isoNow().split(QLatin1Char('T'));
    // The same eight fields as a play-log record, the position included.
    const QString line = QStringList{e.id, e.episode, e.hash, QString(now.value(0)).replace(QLatin1Char('-'), QLatin1Char('.')),
                                     now.value(1), QStringLiteral("0"), filePath, e.title}
                             .join(QLatin1Char('\t'));
    m_bridge.callMethod(ObjectName::PageHistory, QStringLiteral("add"), line, QStringLiteral("1"));
    m_bridge.callMethod(ObjectName::PageCache, QStringLiteral("add"), filePath, fileName, e.hash,
                        QString::fromStdString(files.file_path(index)));
    m_bridge.callMethod(ObjectName::PageBrowse, QStringLiteral("unsetHasNew"), e.id, e.episode);

    saveRecord(false);

    QSettings settings;
    settings.setValue(QStringLiteral("lastProgram"), e.id);
    settings.setValue(QStringLiteral("lastEpisode"), e.episode);
    settings.setValue(QStringLiteral("lastFileName"), filePath);
    settings.setValue(QStringLiteral("lastHash"), e.hash);

    // Until the probe has the tracks, only what its reads ask for (deadlines) is fetched: pieces
    // fetched in order meanwhile would stand in the peers' queues before an index at the end.
    // The file's first piece is read first whatever the container: it stays wanted, which also
    // keeps the peers from choking a torrent that momentarily wants nothing.
    wantOnlyThisFile(fileIndex);
    if (!handle.status({}).is_seeding) {
        std::vector<lt::download_priority_t> none(std::size_t(pieceCount), lt::dont_download);
        none[std::size_t(d->fileOffset / pieceLength)] = lt::top_priority;
        d->prioritizeSubtitles(none, pieceLength);
        handle.prioritize_pieces(none);
    }

    TorrentHandles::saveResume(m_torrent, handle);
    return true;
}

Episode Monitor::identify(Episode known, const QString& fileName) const
{
    // The catalogue names its own episodes. One from outside is named by whoever found it (a
    // magnet's display name, a torrent's name), by its record after a restart, and at the least
    // by its file's release name.
    const QJsonObject saved = m_playLog.record(known.hash);
    const ReleaseName release = ReleaseName::parse(fileName);
    const QString catalogued = m_catalogue.program(known.id).value(QStringLiteral("title")).toString();
    if (!catalogued.isEmpty())
        known.title = catalogued;
    for (const QString& candidate : {saved.value(QStringLiteral("title")).toString(), release.title}) {
        if (known.title.isEmpty())
            known.title = candidate;
    }
    for (const QString& candidate : {saved.value(QStringLiteral("episode")).toString(), release.episode}) {
        if (known.episode.isEmpty())
            known.episode = candidate;
    }
    for (const QString& candidate : {saved.value(QStringLiteral("airDate")).toString(), release.date}) {
        if (known.date.isEmpty())
            known.date = candidate;
    }
    return known;
}

int Monitor::chooseFile(int asked)
{
    const Episode& e = episode();
    const QList<VideoFiles::File> videos = VideoFiles::of(m_torrent, e.hash);
    const auto isVideo = [&videos](int index) {
        return std::any_of(videos.begin(), videos.end(), [index](const VideoFiles::File& f) { return f.index == index; });
    };
    int chosen = asked;
    if (!isVideo(chosen))
        chosen = m_playLog.record(e.hash).value(QStringLiteral("fileIndex")).toInt(-1);
    if (!isVideo(chosen))
        chosen = VideoFiles::choose(videos, e.episode);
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
    m_view->setFiles(rows, indexes, current);
    return chosen;
}

void Monitor::wantOnlyThisFile(int fileIndex)
{
    const lt::file_storage& files = d->torrentInfo->files();
    std::vector<lt::download_priority_t> priorities(std::size_t(files.num_files()), TorrentHandles::kUnwantedFile);
    priorities[std::size_t(fileIndex)] = lt::default_priority;
    for (const int i : qAsConst(d->subtitles))
        priorities[std::size_t(i)] = lt::default_priority;
    // File priorities set piece priorities in turn: they go first, the pieces' own after them.
    d->handle.prioritize_files(priorities);
}

void Monitor::switchFile(int index)
{
    Episode e = episode();
    if (e.hash.isEmpty() || index == e.fileIndex)
        return;
    // The file playing is let go before its reader and its place in the stream registry.
    m_bridge.callMethod(ObjectName::Player, QStringLiteral("stopVideo"));
    e.fileIndex = index;
    // Another file is another episode of the season: what its own name says names it.
    if (e.id.isEmpty())
        e.episode.clear();
    e.date.clear();
    m_playback.watch(e, true);
}

void Monitor::restorePriorities()
{
    if (!d->handle.is_valid() || pieceCount <= 0)
        return;
    try {
        // The head window first, then everything else in order. The file's last piece comes with
        // the head: a Matroska file keeps its seek index (cues) there, and a seek that has to
        // fetch it first waits a piece longer.
        std::vector<lt::download_priority_t> priorities(std::size_t(pieceCount), lt::dont_download);
        for (int i = firstPiece; i <= lastPiece && i < pieceCount; ++i)
            priorities[std::size_t(i)] = i < firstPiece + headPieces ? lt::top_priority : lt::default_priority;
        if (d->fileSize > 0) {
            const qint64 last = (d->fileOffset + d->fileSize - 1) / pieceLength;
            if (last >= 0 && last < pieceCount)
                priorities[std::size_t(last)] = lt::top_priority;
        }
        d->prioritizeSubtitles(priorities, pieceLength);
        d->handle.prioritize_pieces(priorities);
    } catch (...) {
    }
}

void Monitor::saveRecord(bool progressOnly)
{
    const Episode& e = episode();
    if (progressOnly) {
        if (m_playLog.record(e.hash).contains(QStringLiteral("fileName")))
            m_playLog.updateRecord(e.hash, QJsonObject{{QStringLiteral("progress"), double(d->status.progress)}});
        return;
    }
    const QStringList now = isoNow().split(QLatin1Char('T'));
    QJsonObject fields{{QStringLiteral("filePath"), e.filePath},
                       {QStringLiteral("fileIndex"), e.fileIndex},
                       {QStringLiteral("fileName"), QFileInfo(e.filePath).fileName()},
                       {QStringLiteral("hash"), e.hash},
                       {QStringLiteral("id"), e.id},
                       {QStringLiteral("episode"), e.episode},
                       {QStringLiteral("date"), QString(now.value(0)).replace(QLatin1Char('-'), QLatin1Char('.'))},
                       {QStringLiteral("time"), now.value(1)},
                       {QStringLiteral("title"), e.title}};
    if (!e.date.isEmpty())
        fields.insert(QStringLiteral("airDate"), e.date);
    m_playLog.updateRecord(e.hash, fields);
}

int Monitor::countPresent(int from, int to) const
{
    const lt::typed_bitfield<lt::piece_index_t>& pieces = d->status.pieces;
    int count = 0;
    for (int i = qMax(0, from); i < to && i < pieces.size(); ++i) {
        if (pieces.get_bit(lt::piece_index_t(i)))
            ++count;
    }
    return count;
}

int Monitor::waitPercent() const
{
    const int piece = PieceReader::waitingPiece();
    if (piece < 0 || piece >= piecePercent.size())
        return 0;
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

void Monitor::showDownload()
{
    const lt::torrent_status& status = d->status;
    QVariantList ranges;
    double present = 0;
    if (status.has_metadata && d->fileSize > 0) {
        // Counted against the episode's file: what the library wants at a given moment is only
        // what the player needs next (a piece or two while the file opens), not the episode.
        for (const auto& range : presentRanges(presentPieces(), pieceLength, d->fileOffset, d->fileSize)) {
            present += range.second - range.first;
            ranges.append(QVariant(QVariantList{range.first, range.second}));
        }
    }
    const qint64 size = status.has_metadata ? d->fileSize : 0;
    m_view->setDownload(qint64(present * double(d->fileSize)), size, status.download_payload_rate,
                        status.num_peers, double(status.progress), ranges);
}

void Monitor::handOver()
{
    if (m_state != State::Approved)
        return;
    const Episode& e = episode();
    refresh();
    presentAtPlay = presentPieces();
    restorePriorities();
    m_cache.add(e.filePath);
    m_cache.checkCache();
    m_sink.command(QStringLiteral("play|") + e.filePath + QLatin1Char('|') + e.hash + QLatin1Char('|') + e.id
               + QLatin1Char('|') + e.episode + QLatin1Char('|') + (autoPlay ? QLatin1Char('0') : QLatin1Char('1')));
    setState(State::Playing);
    waitTimer.start();
    emit played(QStringLiteral("play|") + QFileInfo(e.filePath).fileName() + QLatin1Char('|') + e.hash
                          + QLatin1Char('|') + e.id + QLatin1Char('|') + e.episode);
}

void Monitor::checkTorrent()
{
    if (!d->handle.is_valid())
        return;
    lt::torrent_handle& handle = d->handle;

    // Once playing, a fast download also gets deadlines for the head window; before that the
    // probe's reads alone set them.
    if (deadlineMs == 0 && m_state == State::Playing
        && d->status.download_payload_rate >= kDeadlineRate) {
        deadlineMs = deadlineFor(pieceLength);
        for (int i = firstPiece; i < firstPiece + headPieces && i <= lastPiece; ++i) {
            if (countPresent(i, i + 1) == 0)
                handle.set_piece_deadline(lt::piece_index_t(i), deadlineMs);
        }
    }

    const QString& filePath = episode().filePath;
    if (m_state == State::Opening) {
        probe.play(filePath);
        fillMap();
        m_view->setWaitPercent(waitPercent());
    } else if (m_state == State::OpeningTail) {
        const int tail = qMin(tailPieces, lastPiece - firstPiece + 1);
        if (countPresent(lastPiece + 1 - tail, lastPiece + 1) >= tail && ticks % 3 == 0)
            probe.play(filePath);
    } else if (m_state == State::Approved) {
        handOver();
    }
    if (m_state == State::Playing)
        sendSubtitles();

    ++ticks;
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
        const QString path = QFileInfo(m_paths.cache + QLatin1Char('/') + d->hash + QLatin1Char('/')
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
        qDebug() << "STREAM NOT READY !!!";
        return;
    }
    disconnect(&probe, nullptr, this, nullptr);
    setState(State::Approved);
    probe.handOver();
    m_view->setWaitPercent(-1);
    qDebug() << "PLAYABLE";
    // The player takes over at once rather than at the next tick.
    handOver();
}

void Monitor::error(QString message)
{
    if (m_state == State::Opening) {
        setState(State::OpeningTail);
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
        fillMap();
        percent = waitPercent();
    }
    m_view->setWaitPercent(percent);
}

void Monitor::fillMap()
{
    std::vector<lt::partial_piece_info> queue;
    d->handle.get_download_queue(queue);
    for (const lt::partial_piece_info& piece : queue) {
        const int index = static_cast<int>(piece.piece_index);
        if (index >= 0 && index < piecePercent.size() && piece.blocks_in_piece > 0)
            piecePercent[index] = int(piece.finished * 100.0 / piece.blocks_in_piece);
    }
}

void Monitor::refresh()
{
    // One query a tick, with the piece map, replaces a piece test per piece.
    try {
        d->status = d->handle.status(lt::torrent_handle::query_pieces);
    } catch (...) {
        d->status = lt::torrent_status();
    }
}
