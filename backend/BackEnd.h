#pragma once

#include "backend/LinkOpener.h"
#include "backend/ScriptRetry.h"
#include "backend/BannerFetcher.h"
#include "backend/CatalogueLoader.h"
#include "backend/ProgramFiles.h"
#include "bridge/Bridge.h"
#include "bridge/CatalogueView.h"
#include "bridge/CommandSink.h"
#include "bridge/Paths.h"
#include "net/Http.h"
#include "remote/Remote.h"
#include "search/Search.h"
#include "storage/FileUtil.h"
#include "storage/ListFile.h"
#include "storage/PlayLog.h"
#include "stream/Cache.h"
#include "stream/KeepAlive.h"
#include "stream/Monitor.h"
#include "stream/Playback.h"
#include "stream/Torrent.h"

#include <QDateTime>
#include <QJsonArray>
#include <QStringList>
#include <QTimer>
#include <QVariant>

class QQmlApplicationEngine;

// The hub of the program: receiver of every command line and owner of the services, which get
// the interface bridge, this queue as their command sink and the profile's paths when made.
class BackEnd : public Http, public CommandSink, public CatalogueView
{
    Q_OBJECT

public:
    static constexpr const char* kVersion = "0.94";

    explicit BackEnd(QQmlApplicationEngine* engine);
    ~BackEnd() override;

    // The interface bridge's calls, for the queue's own verbs.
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

    void prependCommands(QStringList lines);

    static QString m_pathData;

    QQmlApplicationEngine* m_engine = nullptr;
    // Made before the services, which are handed both.
    Bridge m_bridge;
    Paths m_paths;
    QStringList m_commands;
    QJsonArray m_programs;
    QString& m_pathProgram = m_paths.program;
    QString& m_pathBanner = m_paths.banner;
    QString& m_pathCache = m_paths.cache;
    QString& m_pathSearch = m_paths.search;
    QString& m_pathGoogle = m_paths.google;
    QString& m_pathResume = m_paths.resume;
    QString& m_pathHistory = m_paths.history;
    QString& m_pathDownload = m_paths.download;
    Torrent m_torrent;
    Playback m_playback;
    PlayLog m_playLog;
    Search m_search;
    KeepAlive m_keepAlive;
    Monitor m_monitor;
    Cache m_cache;
    Remote m_remote;
    LinkOpener m_opener;
    BannerFetcher m_banners;
    ProgramFiles m_programFiles;
    // Decodes a downloaded catalogue off the window's thread.
    CatalogueLoader m_catalogue;
    QString m_commandKind;
    QTimer m_timer;
    QDateTime m_lastCommandTime;
    QString m_upgradeVersion;
    // Pauses between attempts at a start-up script or catalogue that did not come.
    ScriptRetry m_retry;

    static QString jsonString(const QString& s) { return ::jsonString(s); }
    // The programme's record as saved from the newest catalogue; waits for a catalogue still
    // being written, so a programme picked right after the list appears is found.
    QJsonObject program(const QString& id) override;
    const QJsonArray& programmes() const override { return m_programs; }
    // Whether the data server published the torrent of this hash itself: the catalogue, the
    // upgrade, or an episode the catalogue lists (under programme id when one is given, else
    // under any). Only those are announced to the deployment's trackers.
    bool isPublished(const QString& hash, const QString& id = QString()) const override;
    // The browse page's rows of m_programs in parts: those made with the catalogue's decode
    // while it is the one in hand (and the day the same), else made now.
    QByteArrayList rows();

signals:
    // Each command line as it runs, whole, in the order the queue runs them.
    void lineRan(const QString& line);

public slots:
    void command(QString line) override;
    void next();
    void getCommand();
    void gotCommand();
    void gotProgram();
    void gotCatalogue(bool ok, const QJsonArray& programmes, const QByteArrayList& rows, const QDate& day);
    void gotDownload();
    void gotUpgrade();
    void removeWait();

private:
    void run();
    // Runs one line; true when the line is deferred and stays at the head.
    bool execute(const QString& line);
    void setCacheLocation(const QString& folder);
    void getProgram(const QString& hash);
    void programTimedOut();
    void getBanner();
    void upgradeLine(const QStringList& f);
    void upgrade();
    void updateCache();
    void updateFileDialog(const QString& folder);
    void play(const QStringList& f);
    void logSeek(const QString& hash, const QString& ms, const QString& duration);
    void queue(const QString& hash, const QString& pause);
    void last();
    void eject();
    void deleteCache(const QString& hash);

    // Bounds how long an unfinished catalogue torrent may hold the command queue.
    QTimer m_programTimer;

    // Start-up that got no script or no catalogue: the saved catalogue is shown (or the overlay
    // offers to retry or quit) and the script is fetched again after a growing pause.
    void startupFailed(bool timedOut);
    // Runs a start-up script's lines; init: the start-up overlay still waits. A script fetched
    // beside the queue (a retry) loads its catalogue beside the queue too.
    void runScript(const QString& text, bool init, bool beside);
    // The lines that show a newly loaded catalogue, and end the start-up when init.
    QStringList catalogueLines(bool init);
    // Retries are fetched, and their catalogue loaded, beside the command queue: a server that
    // trickles or a catalogue that never comes must not hold up what the user does meanwhile.
    void retryScript();
    void gotRetryScript();
    // Failed again: the next attempt later, without a word (the outage has been told).
    void retryFailed();
    Http m_retryHttp;
    bool m_catalogueBeside = false;
    bool m_catalogueBesideInit = false;
    // The user has been told of the current outage: one message per outage, not per attempt.
    bool m_outageTold = false;
    void tellOutage(const QString& a, const QString& b);
    bool loadSavedCatalogue();
    // A closable message on the overlay; a help tour still queued is put off to the next start
    // so that it never covers the message.
    void notice(const QString& a, const QString& b);
    // The kind of the retried script: "init" while the start-up overlay still waits.
    QString m_retryKind = QStringLiteral("update");

    // Feeds the browse page the parts from i on, one per turn of the event loop, then shows
    // them and lets the queue go on.
    void feedBrowse(const QByteArrayList& parts, int i);
    // The rows made with the last decoded catalogue, that catalogue and the day they were made.
    QByteArrayList m_rows;
    QJsonArray m_rowsOf;
    QDate m_rowsDay;

    bool m_running = false;
    bool m_pending = false;
};
