/*
 * Decides by name and size alone which files count as a video's subtitles; no file is opened here.
 */
#include "stream/player/SubtitleFiles.h"

#include <QDebug>
#include <QFileInfo>

bool SubtitleFiles::isSubtitle(const QString& path)
{
    static const QStringList suffixes{QStringLiteral("smi"), QStringLiteral("sami"), QStringLiteral("srt"),
                                      QStringLiteral("ass"), QStringLiteral("ssa"), QStringLiteral("vtt")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

bool SubtitleFiles::belongsTo(const QString& subtitlePath, const QString& videoPath)
{
    const QFileInfo subtitle(subtitlePath);
    const QFileInfo video(videoPath);
    // Folders are compared as text and case-sensitively, so both paths must be written the same
    // way.
    if (!isSubtitle(subtitlePath) || subtitle.path() != video.path())
        return false;
    // Only the last suffix goes: "Show.E01.720p.ko.srt" leaves "Show.E01.720p.ko", whose character
    // at index 13, just past the video's 13-character "Show.E01.720p", is the dot;
    // "Show.E01.720p2" fails there.
    const QString base = video.completeBaseName();
    const QString name = subtitle.completeBaseName();
    // The video's name, alone or followed by a language part after a dot.
    return name.compare(base, Qt::CaseInsensitive) == 0
           || (name.size() > base.size() && name.at(base.size()) == QLatin1Char('.')
               && name.startsWith(base, Qt::CaseInsensitive));
}

bool SubtitleFiles::withinCap(const QString& path, qint64 bytes)
{
    if (bytes <= kMaxBytes)
        return true;
    qDebug().noquote() << "SUBTITLE FILE SKIPPED" << QFileInfo(path).fileName() << bytes << "bytes, over" << kMaxBytes;
    return false;
}
