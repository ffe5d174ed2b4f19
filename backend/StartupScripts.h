#pragma once

#include "backend/ScriptRetry.h"
#include "net/Http.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>

class Bridge;
class CatalogueStore;
class CommandQueue;
class PlayLog;
class Upgrade;

// The data server's scripts: fetched at start, hourly and on request, their lines run ("P" a
// catalogue, "U" an upgrade, "M" a message), and after a failure fetched again with a growing
// pause. Every fetch and every catalogue wait runs beside the command queue: a server that
// trickles or a catalogue nobody seeds never holds what the user does meanwhile, and the saved
// catalogue stands in until the new one is in hand.
class StartupScripts : public Http
{
    Q_OBJECT

public:
    StartupScripts(CommandQueue& queue, CatalogueStore& store, Upgrade& upgrade, PlayLog& playLog,
                   const Bridge& bridge, QObject* parent = nullptr);

    // "get|command|kind": the script is fetched beside the queue and its outcome said; kind
    // "init" while the start-up has not ended (the saved catalogue is shown meanwhile).
    void fetch(const QString& kind);
    // "get|program|hash": the catalogue is loaded beside the queue, after those asked before it.
    void fetchCatalogue(const QString& hash);
    // "download|url|file|text": a file the script asks for, while its line holds the queue.
    void download(const QString& url, const QString& file, const QString& text);
    // A fetched script's text, run as the kind asked for it.
    void received(const QString& text, const QString& kind);

    // A script request is running.
    bool fetching() const;
    // Catalogues named and not yet loaded or given up, the one loading included.
    bool cataloguesPending() const { return m_loading || !m_pending.isEmpty(); }
    // No script, catalogue or saved copy on its way: what they bring has been queued.
    bool settled() const;

    // The hourly check: a script older than an hour is fetched again, beside the queue.
    void checkAge();

    // Pauses between attempts at a start-up script or catalogue that did not come.
    ScriptRetry m_retry;
    QDateTime m_lastCommandTime;
    // How long the start-up overlay waits with nothing to show before it offers to retry or quit.
    static constexpr int kStartupWaitMs = 15000;

private slots:
    void gotDownload();

private:
    void startFetch();
    void gotScript();
    // asked: fetched because a line asked for it (at start, by the user), so its failure is said.
    void runScript(const QString& text, bool init, bool asked);
    // The next catalogue of the scripts' "P" lines, or the outcome once none is left.
    void loadNext();
    // Neither the script nor any of its catalogues came.
    void failed(const QString& a, bool init);
    // The saved catalogue, until the server's is in hand: start-up ends with it.
    void showSavedMeanwhile();
    // Start-up that got nothing to show from the server: the saved catalogue (if any) with the
    // outage told, or the overlay offering to retry or quit.
    void showSaved(const QString& a);
    // The lines that show a newly loaded catalogue, and end the start-up when it has not ended.
    QStringList catalogueLines(bool init);
    // The lines that feed the pages from the catalogue in hand.
    QStringList pageLines() const;
    void tellOutage(const QString& a, const QString& b);
    // A closable message on the overlay; a help tour still queued is put off to the next start
    // so that it never covers the message.
    void notice(const QString& a, const QString& b);
    void catalogueDecoded(bool ok);
    void catalogueMissing();
    void catalogueTimedOut();
    void queue(const QStringList& lines);

    CommandQueue& m_queue;
    CatalogueStore& m_store;
    Upgrade& m_upgrade;
    PlayLog& m_playLog;
    const Bridge& m_bridge;

    QString m_commandKind;
    QTimer m_timer;
    Http m_scriptHttp;
    // The script being fetched: its kind, and whether a line asked for it.
    bool m_fetchInit = false;
    bool m_fetchAsked = false;
    // From the request until its script has been run (the client tells its end a turn later).
    bool m_fetchRunning = false;
    // Catalogues named by the scripts, still to load, in their order; one loads at a time.
    QStringList m_pending;
    bool m_loading = false;
    // Of the catalogues loading now: one loaded; they came from an init script; one was asked.
    bool m_loaded = false;
    bool m_loadInit = false;
    bool m_loadAsked = false;
    // What is said when none of them loads.
    QString m_failure;
    // The end of start-up (the last episode, the overlay stopped, the help tour) has been queued.
    bool m_startupEnded = false;
    QTimer m_startupWait;
    // The user has been told of the current outage: one message per outage, not per attempt.
    bool m_outageTold = false;
};
