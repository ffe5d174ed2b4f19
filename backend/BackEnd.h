#pragma once

#include "backend/CatalogueStore.h"
#include "backend/CommandQueue.h"
#include "backend/LinkOpener.h"
#include "backend/PageFeeds.h"
#include "backend/StartupScripts.h"
#include "backend/Upgrade.h"
#include "bridge/Bridge.h"
#include "bridge/CommandSink.h"
#include "bridge/Paths.h"
#include "remote/Remote.h"
#include "search/Search.h"
#include "storage/DataFolder.h"
#include "storage/PlayLog.h"
#include "stream/episode/Cache.h"
#include "stream/desktop/KeepAlive.h"
#include "stream/episode/Monitor.h"
#include "stream/episode/Playback.h"
#include "stream/torrent/Torrent.h"
#include "stream/episode/WatchedEpisodes.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

class QQmlApplicationEngine;

// The hub of the program: owns the services and routes each command line of the queue to the
// one its verb names. The services get the interface bridge, the queue as their command sink
// and the profile's paths when made, and never reach back here.
class BackEnd : public QObject, public CommandSink
{
    Q_OBJECT

public:
    static constexpr const char* kVersion = "0.94";

    explicit BackEnd(QQmlApplicationEngine* engine);
    ~BackEnd() override;

    // The interface bridge's calls, for tests that read the scene as the back end sees it.
    QObject* find(const QString& name) const { return m_bridge.find(name); }
    QVariant getProperty(const QString& name, const QString& property) const
    {
        return m_bridge.getProperty(name, property);
    }
    bool setProperty(const QString& name, const QString& property, const QVariant& value) const
    {
        return m_bridge.setProperty(name, property, value);
    }
    template <typename... Args>
    void callMethod(const QString& name, const QString& method, const Args&... args) const
    {
        m_bridge.callMethod(name, method, QVariant(args)...);
    }

    void prependCommands(const QStringList& lines) { m_queue.prepend(lines); }

    static QString m_pathData;

    QQmlApplicationEngine* m_engine = nullptr;
    // Made before the services, which are handed them.
    Bridge m_bridge;
    Paths m_paths;
    QString& m_pathProgram = m_paths.program;
    QString& m_pathBanner = m_paths.banner;
    QString& m_pathCache = m_paths.cache;
    QString& m_pathSearch = m_paths.search;
    QString& m_pathGoogle = m_paths.google;
    QString& m_pathResume = m_paths.resume;
    QString& m_pathHistory = m_paths.history;
    QString& m_pathDownload = m_paths.download;
    CommandQueue m_queue;
    DataFolder m_dataFolder;
    Torrent m_torrent;
    CatalogueStore m_store;
    Playback m_playback;
    PlayLog m_playLog;
    Search m_search;
    KeepAlive m_keepAlive;
    Monitor m_monitor;
    Cache m_cache;
    Remote m_remote;
    LinkOpener m_opener;
    Upgrade m_upgrade;
    StartupScripts m_scripts;
    PageFeeds m_feeds;
    WatchedEpisodes m_episodes;

signals:
    // Each command line as it runs, whole, in the order the queue runs them.
    void lineRan(const QString& line);

public slots:
    void command(QString line) override { m_queue.command(line); }
    void next() { m_queue.next(); }
    void removeWait() { m_queue.removeWait(); }

private:
    // One verb's handler: the line's fields (the verb first); true when the line is deferred
    // and stays at the head of the queue until its work calls next().
    using Handler = bool (BackEnd::*)(const QStringList& f);

    static const QHash<QString, Handler>& verbs();
    // Runs one line; true when the line is deferred.
    bool execute(const QString& line);

    bool busy(const QStringList& f);
    bool wait(const QStringList& f);
    bool cursor(const QStringList& f);
    bool play(const QStringList& f);
    bool subtitle(const QStringList& f);
    bool stop(const QStringList& f);
    bool monitor(const QStringList& f);
    bool file(const QStringList& f);
    bool eject(const QStringList& f);
    bool last(const QStringList& f);
    bool queue(const QStringList& f);
    bool log(const QStringList& f);
    bool remove(const QStringList& f);
    bool remote(const QStringList& f);
    bool pairing(const QStringList& f);
    bool keepAlive(const QStringList& f);
    bool set(const QStringList& f);
    bool get(const QStringList& f);
    bool download(const QStringList& f);
    bool upgrade(const QStringList& f);
    bool update(const QStringList& f);
    bool search(const QStringList& f);
    bool torrent(const QStringList& f);
    bool open(const QStringList& f);
    bool help(const QStringList& f);
    bool quit(const QStringList& f);

    void setCacheLocation(const QString& folder);
};
