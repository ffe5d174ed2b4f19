#include "stream/Monitor.h"

#include "backend/BackEnd.h"
#include "storage/FileUtil.h"
#include "stream/StreamRegistry.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

namespace {
constexpr qint64 kHeadBytes = 14680064; // 14 MiB
constexpr qint64 kTailBytes = 12582912; // 12 MiB
constexpr qint64 kDeadlineDivisor = 49152;
constexpr int kDeadlineRate = 641000;
constexpr int kTailDeadlineRate = 513000;

QString isoNow()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}
} // namespace

Monitor::Monitor()
    : handle(std::make_unique<lt::torrent_handle>())
    , status(std::make_unique<lt::torrent_status>())
{
    checkTimer.setInterval(1000);
}

Monitor::~Monitor() = default;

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

QString Monitor::statusText(qint64 done, qint64 wanted, qint64 rate)
{
    return QString::number(done / 1000000) + QLatin1Char('/') + QString::number(wanted / 1000000)
           + QStringLiteral(" MB    ") + QString::number(rate / 1000) + QStringLiteral(" kB/s");
}

void Monitor::start(QString h, QString id, QString ep, bool play)
{
    stop();
    if (B())
        B()->m_torrent.streamHash = h;
    hash = h;
    programId = id;
    episode = ep;
    autoPlay = play;
    if (!prepare())
        return;
    connect(&probe, &Probe::started, this, &Monitor::started, Qt::UniqueConnection);
    connect(&probe, &Probe::error, this, &Monitor::error, Qt::UniqueConnection);
    connect(&checkTimer, &QTimer::timeout, this, &Monitor::checkTorrent, Qt::UniqueConnection);
    state = QStringLiteral("buffering");
    ticks = 0;
    deadlineMs = 0;
    checkTimer.start(1000);
}

void Monitor::stop()
{
    if (B())
        B()->callMethod(QStringLiteral("_PLAY_"), QStringLiteral("rotate"), QStringLiteral("0"));
    disconnect(&probe, nullptr, this, nullptr);
    disconnect(&checkTimer, nullptr, this, nullptr);
    ticks = 0;
    checkTimer.stop();
    if (!filePath.isEmpty())
        StreamRegistry::remove(filePath);
}

bool Monitor::prepare()
{
    BackEnd* b = B();
    if (!b)
        return false;
    *handle = b->m_torrent.findByHash(hash);
    if (!handle->is_valid())
        return false;
    torrentInfo = handle->torrent_file();
    if (!torrentInfo)
        return false;
    pieceLength = torrentInfo->piece_length();
    if (pieceLength == 0)
        return false;
    pieceCount = torrentInfo->num_pieces();
    headPieces = headPiecesFor(pieceLength, pieceCount);
    tailPieces = tailPiecesFor(pieceLength, pieceCount);
    piecePercent = QList<qint32>();
    piecePercent.reserve(pieceCount);
    for (int i = 0; i < pieceCount; ++i)
        piecePercent.append(0);

    const int largest = b->m_torrent.findLargest(*handle);
    const lt::file_storage& files = torrentInfo->files();
    const lt::file_index_t index(largest);
    filePath = QFileInfo(b->m_pathCache + QLatin1Char('/') + hash + QLatin1Char('/')
                         + QString::fromStdString(files.file_path(index)))
                   .absoluteFilePath();
    StreamRegistry::Entry entry;
    entry.handle = *handle;
    entry.offset = files.file_offset(index);
    entry.size = files.file_size(index);
    entry.pieceLength = pieceLength;
    entry.pieceCount = pieceCount;
    StreamRegistry::add(filePath, entry);

    const QString fileName = QFileInfo(filePath).fileName();
    b->setProperty(QStringLiteral("_FILE_NAME_"), QStringLiteral("text"), fileName);
    title = loadJson(b->m_pathProgram + QLatin1Char('/') + programId).value(QStringLiteral("title")).toString();
    b->callMethod(QStringLiteral("_TITLE_EPISODE_"), QStringLiteral("setText"), title, episode);
    b->command(QStringLiteral("update|program|") + programId + QLatin1Char('|') + episode);
    b->setProperty(QStringLiteral("_PLAYER_"), QStringLiteral("m_id"), programId);
    qDebug() << "Pieces Needed =" << headPieces << "Piece Length =" << pieceLength;
    b->callMethod(QStringLiteral("_PLAY_"), QStringLiteral("rotate"), QStringLiteral("1"));

    const QStringList now = isoNow().split(QLatin1Char('T'));
    const QString line = QStringList{programId, episode, hash, now.value(0), now.value(1), filePath, title}
                             .join(QLatin1Char('\t'));
    b->callMethod(QStringLiteral("_PAGE_HISTORY_"), QStringLiteral("add"), line, QStringLiteral("1"));
    b->callMethod(QStringLiteral("_PAGE_CACHE_"), QStringLiteral("add"), filePath, fileName, hash);
    b->callMethod(QStringLiteral("_PAGE_BROWSE_"), QStringLiteral("unsetHasNew"), programId, episode);

    saveRecord(false);

    QSettings settings;
    settings.setValue(QStringLiteral("lastProgram"), programId);
    settings.setValue(QStringLiteral("lastEpisode"), episode);
    settings.setValue(QStringLiteral("lastFileName"), filePath);
    settings.setValue(QStringLiteral("lastHash"), hash);

    b->m_torrent.saveResume(*handle);
    return true;
}

void Monitor::saveRecord(bool progressOnly)
{
    BackEnd* b = B();
    const QString path = b->m_pathHistory + QLatin1Char('/') + hash;
    QJsonObject record = loadJson(path);
    if (progressOnly) {
        if (!record.contains(QStringLiteral("fileName")))
            return;
        record.insert(QStringLiteral("progress"), progress());
    } else {
        const QStringList now = isoNow().split(QLatin1Char('T'));
        record.insert(QStringLiteral("filePath"), filePath);
        record.insert(QStringLiteral("fileName"), QFileInfo(filePath).fileName());
        record.insert(QStringLiteral("hash"), hash);
        record.insert(QStringLiteral("id"), programId);
        record.insert(QStringLiteral("episode"), episode);
        record.insert(QStringLiteral("date"), now.value(0).replace(QLatin1Char('-'), QLatin1Char('.')));
        record.insert(QStringLiteral("time"), now.value(1));
        record.insert(QStringLiteral("title"), title);
    }
    saveJson(record, path);
}

double Monitor::progress() const
{
    return double(status->progress);
}

int Monitor::countHead()
{
    int count = 0;
    for (int i = 0; i < headPieces; ++i) {
        if (handle->have_piece(lt::piece_index_t(i)))
            ++count;
    }
    return count;
}

int Monitor::countTail()
{
    int count = 0;
    for (int i = pieceCount - 1; i >= pieceCount - tailPieces; --i) {
        if (handle->have_piece(lt::piece_index_t(i)))
            ++count;
    }
    return count;
}

void Monitor::checkTorrent()
{
    BackEnd* b = B();
    if (!b || !handle->is_valid())
        return;

    if (deadlineMs == 0 && status->download_payload_rate >= kDeadlineRate) {
        deadlineMs = deadlineFor(pieceLength);
        for (int i = 0; i < headPieces; ++i)
            handle->set_piece_deadline(lt::piece_index_t(i), deadlineMs);
    }

    if (state == QLatin1String("buffering")) {
        if (countHead() >= headPieces)
            probe.play(filePath);
        fillMap();
        qint64 sum = 0;
        for (int i = 0; i < headPieces && i < piecePercent.size(); ++i)
            sum += handle->have_piece(lt::piece_index_t(i)) ? 100 : piecePercent.at(i);
        const int percent = headPieces > 0 ? int(sum * 100.0 / (headPieces * 100.0)) : 0;
        b->callMethod(QStringLiteral("_PAGE_TV_"), QStringLiteral("message"),
                      QStringLiteral("_BufferingW"), QStringLiteral(" ") + QString::number(percent) + QLatin1Char('%'));
    } else if (state == QLatin1String("buffering2")) {
        if (countTail() >= tailPieces && ticks % 3 == 0)
            probe.play(filePath);
    } else if (state == QLatin1String("approved")) {
        b->callMethod(QStringLiteral("_PLAY_"), QStringLiteral("rotate"), QStringLiteral("0"));
        b->m_cache.add(filePath);
        b->m_cache.checkCache();
        b->command(QStringLiteral("play|") + filePath + QLatin1Char('|') + hash + QLatin1Char('|')
                   + programId + QLatin1Char('|') + episode + QLatin1Char('|')
                   + (autoPlay ? QLatin1Char('0') : QLatin1Char('1')));
        state = QStringLiteral("updating");
        b->m_remote.sendStats(QStringLiteral("play|") + QFileInfo(filePath).fileName() + QLatin1Char('|')
                              + hash + QLatin1Char('|') + programId + QLatin1Char('|') + episode);
    }

    b->setProperty(QStringLiteral("_POSITION_"), QStringLiteral("m_value2"), progress());
    b->setProperty(QStringLiteral("_TORRENT_STATUS_"), QStringLiteral("text"), getStatus());

    ++ticks;
    if (ticks % 30 == 0) {
        b->m_torrent.saveResume(*handle);
        b->m_cache.update(filePath);
    }
    if (ticks % 30 == 1)
        saveRecord(true);
}

void Monitor::started()
{
    if (probe.videoStream() < 0 || probe.audioStream() < 0) {
        qDebug() << "STREAM NOT READY !!!";
        return;
    }
    disconnect(&probe, nullptr, this, nullptr);
    state = QStringLiteral("approved");
    probe.stop();
    if (B())
        B()->callMethod(QStringLiteral("_PAGE_TV_"), QStringLiteral("message"), QString(), QString());
    qDebug() << "PLAYABLE";
}

void Monitor::error(QString message)
{
    if (state == QLatin1String("buffering") && B()) {
        state = QStringLiteral("buffering2");
        B()->callMethod(QStringLiteral("_PAGE_TV_"), QStringLiteral("message"), QStringLiteral("_BufferingW"),
                        QStringLiteral(" (2)"));
        B()->callMethod(QStringLiteral("_PLAY_"), QStringLiteral("rotate"), QStringLiteral("2"));
        for (int i = pieceCount - 1; i >= pieceCount - tailPieces; --i)
            handle->piece_priority(lt::piece_index_t(i), lt::top_priority);
        if (status->download_payload_rate >= kTailDeadlineRate && tailPieces > 0) {
            for (int i = pieceCount - 1; i >= pieceCount - tailPieces; --i)
                handle->set_piece_deadline(lt::piece_index_t(i), deadlineMs);
        }
    }
    qDebug() << "PROBE ERROR:" << message;
}

void Monitor::fillMap()
{
    std::vector<lt::partial_piece_info> queue;
    handle->get_download_queue(queue);
    for (const lt::partial_piece_info& piece : queue) {
        const int index = static_cast<int>(piece.piece_index);
        if (index >= 0 && index < piecePercent.size() && piece.blocks_in_piece > 0)
            piecePercent[index] = int(piece.finished * 100.0 / piece.blocks_in_piece);
    }
}

QString Monitor::getStatus()
{
    *status = handle->status();
    return statusText(status->total_wanted_done, status->total_wanted, status->download_payload_rate);
}
