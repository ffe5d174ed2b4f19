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
// catalogue, "U" an upgrade, "M" a message), and after a failure fetched again beside the
// command queue with a growing pause, while the saved catalogue stands in.
class StartupScripts : public Http
{
    Q_OBJECT

public:
    StartupScripts(CommandQueue& queue, CatalogueStore& store, Upgrade& upgrade, PlayLog& playLog,
                   const Bridge& bridge, QObject* parent = nullptr);

    // "get|command|kind": the script is fetched while its line holds the queue; kind "init"
    // while the start-up overlay waits.
    void fetch(const QString& kind);
    // "get|program|hash": the catalogue is fetched while its line holds the queue.
    void fetchCatalogue(const QString& hash);
    // "download|url|file|text": a file the script asks for, while its line holds the queue.
    void download(const QString& url, const QString& file, const QString& text);
    // "get|saved|timedOut": the saved catalogue is decoded while its line holds the queue, then
    // shown as after a failed start-up. Always deferred.
    bool loadSaved(bool timedOut);
    // A fetched script's text, run as the kind asked for it.
    void received(const QString& text, const QString& kind);

    // The hourly check: a script older than an hour is fetched again, beside the queue.
    void checkAge();

    // Pauses between attempts at a start-up script or catalogue that did not come.
    ScriptRetry m_retry;
    QDateTime m_lastCommandTime;

private slots:
    void gotCommand();
    void gotDownload();

private:
    // Start-up that got no script or no catalogue: the saved catalogue is shown (or the overlay
    // offers to retry or quit) and the script is fetched again after a growing pause.
    void startupFailed(bool timedOut);
    // The rest of it once the saved catalogue (if any) is in hand.
    void showSaved(bool timedOut);
    // Runs a start-up script's lines; init: the start-up overlay still waits. A script fetched
    // beside the queue (a retry) loads its catalogue beside the queue too.
    void runScript(const QString& text, bool init, bool beside);
    // The lines that show a newly loaded catalogue, and end the start-up when init.
    QStringList catalogueLines(bool init) const;
    // Retries are fetched, and their catalogue loaded, beside the command queue: a server that
    // trickles or a catalogue that never comes must not hold up what the user does meanwhile.
    void retryScript();
    void gotRetryScript();
    // Failed again: the next attempt later, without a word (the outage has been told).
    void retryFailed();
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
    Http m_retryHttp;
    bool m_catalogueBeside = false;
    bool m_catalogueBesideInit = false;
    // The user has been told of the current outage: one message per outage, not per attempt.
    bool m_outageTold = false;
    // The kind of the retried script: "init" while the start-up overlay still waits.
    QString m_retryKind = QStringLiteral("update");
};
