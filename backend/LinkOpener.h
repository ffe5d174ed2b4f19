#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class Bridge;
class CommandSink;
class Playback;
class Search;
class Torrent;
struct Paths;

// Plays what a magnet link or a .torrent file from outside the program names (the command line,
// the desktop's link handler, a second start): the TV page opens and the torrent goes through
// the same hand-over as a catalogue episode whose hash is known, as an episode of no programme.
// Anything else gets a message in the window and changes nothing.
class LinkOpener : public QObject
{
    Q_OBJECT

public:
    LinkOpener(const Bridge& bridge, CommandSink& sink, const Paths& paths, Torrent& torrent, Search& search,
               Playback& playback);

    // The argument of the first start: it waits behind the start-up lines already queued, whose
    // "last" and "busy|stop" would otherwise replace it and hide its overlay.
    void openAfterStartUp(const QString& argument);
    void open(const QString& argument);

    // The message shown for an argument that cannot be played; empty for one that can.
    static QString problemText(const QString& argument);

private:
    void command(const QString& line) const;
    const Bridge& m_bridge;
    CommandSink& m_sink;
    const Paths& m_paths;
    Torrent& m_torrent;
    Search& m_search;
    Playback& m_playback;
};
