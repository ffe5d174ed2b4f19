/*
 * Opens a magnet link or torrent file given as text, or says on the busy overlay why it cannot.
 * TorrentLink reads the argument, and what the user sees goes out as '|'-separated lines through
 * the command sink, while the search, the torrent and the playback are called directly. Each
 * refusal returns before the running search is stopped, so a bad link leaves it alone.
 */
#include "backend/LinkOpener.h"

#include "bridge/Bridge.h"
#include "bridge/CommandSink.h"
#include "bridge/ObjectNames.h"
#include "bridge/Paths.h"
#include "search/ReleaseName.h"
#include "search/Search.h"
#include "stream/episode/Playback.h"
#include "storage/FileUtil.h"
#include "stream/torrent/TorrentLink.h"

#include <QDebug>

namespace {

// There is no default label, so a compiler that checks enum switches can point out a Problem added
// later. None ends in the empty text.
QString messageFor(TorrentLink::Problem problem)
{
    switch (problem) {
    case TorrentLink::None:
        break;
    case TorrentLink::NotALink:
        return QStringLiteral("마그넷 링크나 토렌트 파일이 아닙니다");
    case TorrentLink::BadHash:
        return QStringLiteral("마그넷 링크의 해시가 올바르지 않습니다");
    case TorrentLink::BadTorrent:
        return QStringLiteral("토렌트 파일을 읽을 수 없습니다");
    case TorrentLink::MissingFile:
        return QStringLiteral("파일을 찾을 수 없습니다");
    }
    return QString();
}

// The overlay shows one line of the argument; a '|' would end the command line early.
QString shown(const QString& argument)
{
    // simplified() comes first: it turns line breaks and runs of blanks into single spaces, so
    // they do not count towards the length below.
    QString text = argument.simplified().replace(QLatin1Char('|'), QLatin1Char('/'));
    // 67 characters and three dots make 70: a text of 70 stays whole, one of 71 loses its last
    // four.
    if (text.size() > 70)
        text = text.left(67) + QStringLiteral("...");
    return text;
}

} // namespace

LinkOpener::LinkOpener(const Bridge& bridge, CommandSink& sink, const Paths& paths, Torrent& torrent,
                       Search& search, Playback& playback)
    : m_bridge(bridge)
    , m_sink(sink)
    , m_paths(paths)
    , m_torrent(torrent)
    , m_search(search)
    , m_playback(playback)
{
}

void LinkOpener::command(const QString& line) const
{
    m_sink.command(line);
}

// Empty when the argument reads without a problem; no line is sent and nothing is opened.
QString LinkOpener::problemText(const QString& argument)
{
    return messageFor(TorrentLink::read(argument).problem);
}

// Sent as a line instead of calling open() directly, so a sink that queues runs it in its turn,
// behind what is already waiting.
void LinkOpener::openAfterStartUp(const QString& argument)
{
    command(QStringLiteral("open|link|") + argument);
}

void LinkOpener::open(const QString& argument)
{
    const TorrentLink link = TorrentLink::read(argument);
    if (!link.isValid()) {
        qDebug() << "LINK REFUSED:" << link.problem;
        // "start" goes last, once both texts and the image are set.
        for (const QString& line : {QStringLiteral("busy|setTextA|") + messageFor(link.problem),
                                    QStringLiteral("busy|setTextB|") + shown(argument),
                                    QStringLiteral("busy|setImage|cancel.svg"),
                                    QStringLiteral("busy|start|message")})
            command(line);
        return;
    }
    qDebug() << "LINK:" << link.hash << link.name;
    // As a remote control this window plays nothing itself, and the paired instance takes
    // catalogue episodes only.
    if (m_bridge.getProperty(ObjectName::Main, QStringLiteral("m_rm")).toBool()) {
        for (const QString& line : {QStringLiteral("busy|setTextA|리모컨으로 쓰는 동안에는 열 수 없습니다"),
                                    QStringLiteral("busy|setTextB|") + shown(argument),
                                    QStringLiteral("busy|setImage|cancel.svg"),
                                    QStringLiteral("busy|start|message")})
            command(line);
        return;
    }

    // The overlay a found episode shows while its torrent connects, with the search's cancel
    // line, which forgets the pending torrent.
    const QString title = link.name.isEmpty() ? link.hash : link.name;
    m_bridge.callMethod(ObjectName::Busy, QStringLiteral("clearList"));
    // The cancel action is written with ';' because a '|' inside it would be taken for a field
    // separator.
    for (const QString& line : {QStringLiteral("busy|setTextA|_Connecting_"),
                                QStringLiteral("busy|setTextB|") + shown(title),
                                QStringLiteral("busy|setImage|wifi.svg"),
                                QStringLiteral("busy|setActionCancel|search;cancel"),
                                QStringLiteral("busy|start|cancel")})
        command(line);
    m_bridge.setProperty(ObjectName::MainTab, QStringLiteral("m_currentIndex"), 0);

    const QString savePath = m_paths.cache + QLatin1Char('/') + link.hash;
    // A link without metadata skips addMetadata() and goes on by its hash alone. On failure the
    // connecting lines are already sent, so only the first text and the image are replaced; the
    // title stays as second text.
    if (link.hasMetadata() && !link.addMetadata(m_torrent, savePath, m_paths.resume)) {
        for (const QString& line : {QStringLiteral("busy|setTextA|") + messageFor(TorrentLink::BadTorrent),
                                    QStringLiteral("busy|setImage|cancel.svg"),
                                    QStringLiteral("busy|start|message")})
            command(line);
        return;
    }

    // The known-hash hand-over of a catalogue episode, with no programme and no episode number;
    // never announced to the deployment's trackers, only to the link's own.
    m_search.stop();
    // A link may carry no name; the hash then stands in as the title, as it does on the overlay.
    const ReleaseName release = ReleaseName::parse(link.name);
    m_playback.found({link.hash, QString(), release.episode, link.name.isEmpty() ? link.hash : release.title,
                      release.date},
                     false);
    link.addTrackers(m_torrent);
}
