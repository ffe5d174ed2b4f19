#pragma once

#include "stream/Torrent.h"

#include <QString>

#include <libtorrent/session.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

#include <functional>
#include <vector>

// The library's side of Torrent, for the rest of stream/, the tests and the tools: the session
// and the handles behind the info-hashes that Torrent's own interface speaks of.
class TorrentHandles
{
public:
    // The file priority of the files of a torrent that are not wanted now (the other episodes
    // of a season). Not 0: the library keeps the bytes of priority-0 files in a part file, and
    // its plain-file storage fails to move a half-written piece out of it when the file is
    // wanted again (a read that stops at the part file's end is reported with a stale errno),
    // which stops the torrent and leaves the piece where the reader cannot see it. What is
    // fetched is set piece by piece anyway; this only marks the file.
    static constexpr lt::download_priority_t kUnwantedFile = lt::low_priority;

    static lt::session* session(Torrent& torrent);
    // An invalid handle when the session has no torrent of this hash.
    static lt::torrent_handle find(Torrent& torrent, const QString& hash);
    // Index of the torrent's largest file, -1 without metadata.
    static int largestFile(const lt::torrent_handle& handle);
    // Asks for the resume data of one torrent (written when the alert arrives).
    static void saveResume(Torrent& torrent, const lt::torrent_handle& handle);

    // The statuses of the torrents that changed since the last request, with their piece maps,
    // handed to the listener on the window's thread once the session has them: nothing waits
    // on the session meanwhile.
    using StatusListener = std::function<void(const std::vector<lt::torrent_status>&)>;
    static void setStatusListener(Torrent& torrent, StatusListener listener);
    static void requestStatus(Torrent& torrent);
};
