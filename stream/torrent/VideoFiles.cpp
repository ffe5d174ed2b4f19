/*
 * Picks the video files out of a torrent's metadata, decides which one plays first and reports how
 * much of each file is done. The torrent is looked up by hash on each query, so no handle is kept
 * between calls. The list of() returns is already sorted, and choose() relies on that order
 * wherever it takes the first match. Files are identified by their index in the torrent, not by
 * their place in the sorted list.
 */
#include "stream/torrent/VideoFiles.h"

#include "search/ReleaseName.h"
#include "stream/torrent/TorrentHandles.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>

#include <libtorrent/torrent_info.hpp>

#include <algorithm>

bool VideoFiles::isVideo(const QString& path)
{
    // Lower case, as the suffix is lowered before the lookup. Only the text after the last dot
    // counts: "a.MKV" passes, "a.mkv.part" does not.
    static const QStringList suffixes{QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("avi"),
                                      QStringLiteral("ts"),  QStringLiteral("m4v"), QStringLiteral("mov"),
                                      QStringLiteral("wmv"), QStringLiteral("webm"), QStringLiteral("mpg"),
                                      QStringLiteral("mpeg"), QStringLiteral("tp"),  QStringLiteral("flv")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

QList<VideoFiles::File> VideoFiles::of(Torrent& torrent, const QString& hash)
{
    QList<File> list;
    const lt::torrent_handle handle = TorrentHandles::find(torrent, hash);
    if (!handle.is_valid())
        return list;
    // Null until the session has the torrent's metadata, even though the handle is valid.
    const std::shared_ptr<const lt::torrent_info> info = handle.torrent_file();
    if (!info)
        return list;
    const lt::file_storage& files = info->files();
    for (const lt::file_index_t i : files.file_range()) {
        // Pad files only align the real ones to piece boundaries.
        if (files.pad_file_at(i))
            continue;
        const QString path = QString::fromStdString(files.file_path(i));
        if (isVideo(path))
            list.append({static_cast<int>(i), path, files.file_size(i)});
    }
    sortNaturally(list);
    return list;
}

int VideoFiles::choose(const QList<File>& videos, const QString& episode)
{
    if (videos.isEmpty())
        return -1;
    // toInt gives 0 on failure, which could be a real episode, so -1 marks text that is no number.
    // "07" matches "7"; an empty text or a range such as "23-24" skips the name search.
    const auto number = [](const QString& text) {
        bool ok = false;
        const int n = text.toInt(&ok);
        return ok ? n : -1;
    };
    const int wanted = number(episode);
    if (wanted >= 0) {
        for (const File& file : videos) {
            if (number(ReleaseName::parse(QFileInfo(file.path).fileName()).episode) == wanted)
                return file.index;
        }
    }
    const auto largest = std::max_element(videos.begin(), videos.end(),
                                          [](const File& a, const File& b) { return a.size < b.size; });
    // Half the largest or more is an episode beside another; a trailer or a sample is less.
    const auto comparable = [&largest](const File& file) { return file.size * 2 >= largest->size; };
    // The largest file always counts itself, hence more than one. With sizes 700, 1200 and 50 the
    // first two are comparable (1400 >= 1200, 100 < 1200), so the 700 one plays if it sorts first.
    if (std::count_if(videos.begin(), videos.end(), comparable) > 1)
        return std::find_if(videos.begin(), videos.end(), comparable)->index;
    return largest->index;
}

void VideoFiles::sortNaturally(QList<File>& files)
{
    // Qt compares plainly, numbers digit by digit, under the C locale whatever the mode asked
    // for: a session started with LANG=C would list E10 before E2.
    const QLocale system = QLocale::system();
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::English) : system);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so paths that differ only in case keep the torrent's order.
    std::stable_sort(files.begin(), files.end(),
                     [&collator](const File& a, const File& b) { return collator.compare(a.path, b.path) < 0; });
}

QVector<qint64> VideoFiles::progress(Torrent& torrent, const QString& hash)
{
    QVector<qint64> bytes;
    const lt::torrent_handle handle = TorrentHandles::find(torrent, hash);
    if (!handle.is_valid() || !handle.torrent_file())
        return bytes;
    std::vector<std::int64_t> done;
    // Counts whole finished pieces only, which is cheaper than counting blocks. The result has an
    // entry for every file, pad files included, so File::index addresses it directly.
    handle.file_progress(done, lt::torrent_handle::piece_granularity);
    bytes.reserve(int(done.size()));
    for (const std::int64_t b : done)
        bytes.append(qint64(b));
    return bytes;
}

QString VideoFiles::label(const File& file)
{
    return QFileInfo(file.path).fileName() + QStringLiteral(" · ")
           + QLocale(QLocale::English).formattedDataSize(file.size, 1, QLocale::DataSizeSIFormat);
}
