#include "stream/torrent/TorrentLink.h"

#include "stream/torrent/TorrentHandles.h"

#include "stream/torrent/Torrent.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>

namespace {

// A .torrent of a single episode is a few hundred kilobytes at most; anything far larger is not
// one, and is not read into memory whole.
constexpr qint64 kMaxTorrentBytes = 16 * 1024 * 1024;

QString hexOf(const lt::sha1_hash& hash)
{
    return QString::fromLatin1(QByteArray(hash.data(), int(hash.size())).toHex());
}

// The metadata of a .torrent file; null when it does not parse. The limits are well above any
// real torrent and below what would let a crafted file use up memory.
std::shared_ptr<lt::torrent_info> parseTorrent(const QByteArray& bytes, QString* error)
{
    lt::load_torrent_limits limits;
    limits.max_buffer_size = int(kMaxTorrentBytes);
    try {
        return std::make_shared<lt::torrent_info>(lt::span<char const>(bytes.constData(), bytes.size()),
                                                  limits, lt::from_span);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return nullptr;
    }
}

} // namespace

TorrentLink TorrentLink::read(const QString& argument)
{
    // Links are recognised with the white space around them ignored; paths are taken as given.
    const QString text = argument.trimmed();
    if (text.startsWith(QLatin1String("magnet:"), Qt::CaseInsensitive))
        return fromMagnet(text);
    // A URL scheme (two characters at least, so "C:" style paths are not taken for one).
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const QRegularExpressionMatch match = scheme.match(text);
    if (match.hasMatch()) {
        if (match.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) {
            TorrentLink link;
            link.problem = NotALink;
            return link;
        }
        return fromFile(QUrl(text).toLocalFile());
    }
    if (text.isEmpty()) {
        TorrentLink link;
        link.problem = NotALink;
        return link;
    }
    // A file's name may begin or end with white space of its own.
    return fromFile(argument);
}

TorrentLink TorrentLink::fromMagnet(const QString& uri)
{
    TorrentLink link;
    link.problem = BadHash;
    // The hash is checked here rather than left to the library, which also takes forms (a v2
    // "btmh" alone, odd lengths) that the session could not name a torrent by.
    const int q = uri.indexOf(QLatin1Char('?'));
    if (q < 0) {
        link.problem = NotALink;
        return link;
    }
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{40}$"));
    static const QRegularExpression base32(QStringLiteral("^[A-Za-z2-7]{32}$"));
    const QUrlQuery query(uri.mid(q + 1));
    bool found = false;
    for (const QString& xt : query.allQueryItemValues(QStringLiteral("xt"), QUrl::FullyDecoded)) {
        if (!xt.startsWith(QLatin1String("urn:btih:"), Qt::CaseInsensitive))
            continue;
        const QString value = xt.mid(9);
        if (hex.match(value).hasMatch() || base32.match(value).hasMatch())
            found = true;
    }
    if (!found)
        return link;

    lt::error_code ec;
    const lt::add_torrent_params params = lt::parse_magnet_uri(uri.toStdString(), ec);
    if (ec || !params.info_hashes.has_v1()) {
        qDebug() << "MAGNET REFUSED:" << QString::fromStdString(ec.message());
        return link;
    }
    link.problem = None;
    link.hash = hexOf(params.info_hashes.v1);
    link.name = QString::fromStdString(params.name);
    for (const std::string& tracker : params.trackers)
        link.trackers << QString::fromStdString(tracker);
    return link;
}

TorrentLink TorrentLink::fromFile(const QString& path)
{
    TorrentLink link;
    link.problem = MissingFile;
    if (path.isEmpty())
        return link;
    // Opened before it is looked at, and looked at through the descriptor: a check on the path
    // followed by a blocking open could find a FIFO there by then and wait for a writer that
    // never comes. O_NONBLOCK makes the open of a FIFO or a device return at once; only a
    // regular file is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return link;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return link;
    }
    link.problem = BadTorrent;
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        qDebug() << "TORRENT FILE REFUSED: not a regular file";
        return link;
    }
    // Read no further than the cap, should the file have grown meanwhile, and a slice at a
    // time: a buffer of the whole cap would be 16 MiB for a file of a few KiB.
    QByteArray bytes;
    bool failed = st.st_size > kMaxTorrentBytes;
    char slice[64 * 1024];
    while (!failed && bytes.size() <= kMaxTorrentBytes) {
        const ssize_t n = ::read(fd, slice, sizeof slice);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        bytes.append(slice, int(n));
    }
    ::close(fd);
    if (failed || bytes.size() > kMaxTorrentBytes)
        return link;
    QString error;
    const std::shared_ptr<lt::torrent_info> info2 = parseTorrent(bytes, &error);
    if (!info2 || !info2->is_valid()) {
        qDebug() << "TORRENT FILE REFUSED:" << error;
        return link;
    }
    // The session names every torrent by its v1 hash; a v2-only torrent has none.
    if (!info2->info_hashes().has_v1())
        return link;
    link.problem = None;
    link.hash = hexOf(info2->info_hashes().v1);
    link.name = QString::fromStdString(info2->name());
    for (const lt::announce_entry& tracker : info2->trackers())
        link.trackers << QString::fromStdString(tracker.url);
    link.metadata = bytes;
    return link;
}

bool TorrentLink::addMetadata(Torrent& torrent, const QString& savePath, const QString& resumeDir) const
{
    if (!hasMetadata() || !TorrentHandles::session(torrent))
        return false;
    if (torrent.contains(hash) || QFileInfo::exists(resumeDir + QLatin1Char('/') + hash))
        return true;
    std::shared_ptr<lt::torrent_info> info = parseTorrent(metadata, nullptr);
    if (!info)
        return false;
    lt::error_code ec;
    lt::add_torrent_params params;
    params.ti = std::move(info);
    params.save_path = savePath.toStdString();
    // As addByHash() adds them: sequential, so the head of the file comes first.
    params.flags = TorrentHandles::kAddFlags | lt::torrent_flags::default_dont_download;
    const lt::torrent_handle handle = TorrentHandles::session(torrent)->add_torrent(std::move(params), ec);
    if (ec || !handle.is_valid()) {
        qDebug() << "ERROR:" << QString::fromStdString(ec.message()) << hash;
        return false;
    }
    return true;
}

void TorrentLink::addTrackers(Torrent& torrent) const
{
    addTrackers(torrent, hash, trackers);
}

void TorrentLink::addTrackers(Torrent& torrent, const QString& hash, const QStringList& trackers)
{
    lt::torrent_handle handle = TorrentHandles::find(torrent, hash);
    if (!handle.is_valid())
        return;
    for (const QString& url : trackers)
        handle.add_tracker(lt::announce_entry(url.toStdString()));
}

bool TorrentLink::sessionHasMetadata(Torrent& torrent, const QString& hash)
{
    const lt::torrent_handle handle = TorrentHandles::find(torrent, hash);
    return handle.is_valid() && handle.torrent_file() != nullptr;
}
