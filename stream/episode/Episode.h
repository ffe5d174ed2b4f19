#pragma once

#include <QString>

// One episode as the whole program knows it: made where the episode is found (the search, a
// link, a history row), completed once its torrent's files are known, and kept by Playback
// alone. Everything else reads it from there.
struct Episode
{
    QString hash;
    // The programme's id in the catalogue; empty for an episode from outside.
    QString id;
    QString episode;
    QString title;
    // The air date, "yyyy.MM.dd", when known.
    QString date;
    // The video file of the torrent that plays: its index in the torrent, -1 until chosen.
    int fileIndex = -1;
    // Its path on disk.
    QString filePath;
};
