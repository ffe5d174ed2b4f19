#pragma once

#include "stream/torrent/Torrent.h"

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
    // of a season): none of their bytes is fetched. The pieces they share with a wanted file
    // are kept in the library's part file until they are wanted; a short read there (see
    // Torrent's disk error handling) is taken up with a recheck of the torrent.
    static constexpr lt::download_priority_t kUnwantedFile = lt::dont_download;

    // The flags a torrent is added with: the library's defaults (status updates subscribed,
    // the IP filter, resume data) and sequential download, neither paused nor queued by the
    // session.
    static constexpr lt::torrent_flags_t kAddFlags = lt::torrent_flags::update_subscribe
                                                     | lt::torrent_flags::apply_ip_filter
                                                     | lt::torrent_flags::need_save_resume
                                                     | lt::torrent_flags::sequential_download;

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
