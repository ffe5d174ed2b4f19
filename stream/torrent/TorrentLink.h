#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class Torrent;

// What a magnet link or a .torrent file given from outside names, read without touching the
// session: the v1 info-hash the session knows torrents by, a display name, the trackers and,
// for a file, its metadata.
class TorrentLink
{
public:
    enum Problem {
        None,
        NotALink,    // neither a magnet link nor a file
        BadHash,     // a magnet link without a 40 hex or 32 base32 info-hash
        BadTorrent,  // a file that does not parse as a v1 torrent
        MissingFile, // a path that names no readable file
    };

    // A magnet link ("magnet:?..."), a file URL or a path.
    static TorrentLink read(const QString& argument);

    bool isValid() const { return problem == None; }
    bool hasMetadata() const { return !metadata.isEmpty(); }

    // Puts a file's torrent in the session with its metadata, saving into savePath, unless the
    // session already has it or resume data for it waits in resumeDir (which carries the
    // metadata and the progress too). False when the library refuses it.
    bool addMetadata(Torrent& torrent, const QString& savePath, const QString& resumeDir) const;
    // Gives the session's torrent of this hash the link's trackers.
    void addTrackers(Torrent& torrent) const;
    static void addTrackers(Torrent& torrent, const QString& hash, const QStringList& trackers);
    // Whether the session's torrent of hash has its metadata already (no alert will say so).
    static bool sessionHasMetadata(Torrent& torrent, const QString& hash);

    Problem problem = NotALink;
    QString hash;
    QString name;
    QStringList trackers;
    QByteArray metadata;

private:
    static TorrentLink fromMagnet(const QString& uri);
    static TorrentLink fromFile(const QString& path);
};
