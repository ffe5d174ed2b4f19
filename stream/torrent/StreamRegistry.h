#pragma once

#include <QString>

#include <libtorrent/torrent_handle.hpp>

// Which files are being streamed out of which torrent, for the piece-aware reader that the
// players use. Read from the players' demuxer threads, written on the main thread.
class StreamRegistry
{
public:
    struct Entry
    {
        lt::torrent_handle handle;
        qint64 offset = 0;      // of the file inside the torrent's data
        qint64 size = 0;
        qint64 pieceLength = 0;
        int pieceCount = 0;
    };

    static void add(const QString& path, const Entry& entry);
    static void remove(const QString& path);
    // False when path is not a registered stream.
    static bool lookup(const QString& path, Entry* entry);
};
