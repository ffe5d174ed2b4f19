#pragma once

#include <QString>

// Subtitle files that come beside a video in a torrent (SAMI, SubRip, ASS/SSA, WebVTT): which
// belong to the video, and a copy the player reads as UTF-8.
class SubtitleFiles
{
public:
    static bool isSubtitle(const QString& path);
    // "Show.E01.720p.smi" and "Show.E01.720p.ko.srt" go with "Show.E01.720p.mp4", in any case.
    static bool belongsTo(const QString& subtitlePath, const QString& videoPath);
    // The file itself when its bytes are valid UTF-8; otherwise a UTF-8 copy in copyDir of the
    // text read as CP949 (the superset of EUC-KR most Korean subtitle files are written in).
    // Empty when the file cannot be read or the copy written.
    static QString utf8(const QString& path, const QString& copyDir);
};
