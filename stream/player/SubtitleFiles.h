#pragma once

#include <QString>

// Subtitle files that come beside a video in a torrent (SAMI, SubRip, ASS/SSA, WebVTT): which
// belong to the video, and which are small enough to read. The player reads them as they are,
// with the charset it is told (MpvPlayer: UTF-8 and UTF-16 as such, anything else as CP949).
class SubtitleFiles
{
public:
    // Far beyond any real subtitle file (a feature film's SAMI file is a few hundred KiB): a
    // larger one is not fetched nor read, as the player would hold it whole in memory.
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

    static bool isSubtitle(const QString& path);
    // "Show.E01.720p.smi" and "Show.E01.720p.ko.srt" go with "Show.E01.720p.mp4", in any case.
    static bool belongsTo(const QString& subtitlePath, const QString& videoPath);
    // Within kMaxBytes; a larger file is logged as skipped.
    static bool withinCap(const QString& path, qint64 bytes);
};
