#pragma once

#include <QList>
#include <QString>
#include <QVector>

class Torrent;

// The video files of a torrent, as the player bar offers them when there are several (the
// episodes of a season, a programme in parts), and how much of each file is on disk.
class VideoFiles
{
public:
    struct File
    {
        // The file's index in the torrent.
        int index = -1;
        // Its path inside the torrent.
        QString path;
        qint64 size = 0;
    };

    static bool isVideo(const QString& path);
    // The torrent's video files in natural order of their paths (E2 before E10); none without
    // metadata.
    static QList<File> of(Torrent& torrent, const QString& hash);
    static void sortNaturally(QList<File>& files);
    // The file of these (in natural order) that plays when nobody asked for one: the one whose
    // name carries the episode number looked for; else, where several are of a size (the
    // episodes of a season, a programme in parts), the first of those; else the largest. -1
    // when there is none.
    static int choose(const QList<File>& videos, const QString& episode);
    // The bytes of each file (by index) that lie in pieces on disk and checked; empty when the
    // session has no metadata for the torrent.
    static QVector<qint64> progress(Torrent& torrent, const QString& hash);
    // The row of the player bar's list: the file's name and its size ("Show.E01.mp4 · 1.2 GB").
    static QString label(const File& file);
};
