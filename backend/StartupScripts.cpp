#include "backend/StartupScripts.h"

#include "backend/CatalogueStore.h"
#include "backend/CommandQueue.h"
#include "backend/Upgrade.h"
#include "bridge/Bridge.h"
#include "bridge/ObjectNames.h"
#include "deployment/Deployment.h"
#include "storage/FileUtil.h"
#include "storage/PlayLog.h"

#include <QDebug>
#include <QSettings>

StartupScripts::StartupScripts(CommandQueue& queue, CatalogueStore& store, Upgrade& upgrade, PlayLog& playLog,
                               const Bridge& bridge, QObject* parent)
    : Http(parent)
    , m_queue(queue)
    , m_store(store)
    , m_upgrade(upgrade)
    , m_playLog(playLog)
    , m_bridge(bridge)
{
    connect(&m_store, &CatalogueStore::decoded, this, &StartupScripts::catalogueDecoded);
    connect(&m_store, &CatalogueStore::missing, this, &StartupScripts::catalogueMissing);
    connect(&m_store, &CatalogueStore::timedOut, this, &StartupScripts::catalogueTimedOut);
    connect(&m_retry, &ScriptRetry::due, this, &StartupScripts::retryScript);
    connect(&m_retryHttp, &Http::completed, this, &StartupScripts::gotRetryScript);

    connect(&m_timer, &QTimer::timeout, this, &StartupScripts::checkAge);
    m_lastCommandTime = QDateTime::currentDateTime();
    m_timer.start(5000);
}

void StartupScripts::queue(const QStringList& lines)
{
    for (const QString& line : lines)
        m_queue.command(line);
}

void StartupScripts::fetch(const QString& kind)
{
    m_commandKind = kind;
    get(Deployment::dataServer() + QStringLiteral("/c"), QString(), this, SLOT(gotCommand()));
}

void StartupScripts::fetchCatalogue(const QString& hash)
{
    m_store.fetch(hash);
}

void StartupScripts::download(const QString& url, const QString& file, const QString& text)
{
    if (m_commandKind == QLatin1String("init"))
        m_bridge.callMethod(ObjectName::Busy, QStringLiteral("setTextB"), text);
    get(url, file, this, SLOT(gotDownload()));
}

void StartupScripts::gotDownload()
{
    m_queue.next();
}

void StartupScripts::checkAge()
{
    if (m_lastCommandTime.secsTo(QDateTime::currentDateTime()) <= 3600)
        return;
    // Fetched beside the queue, as a retry is: a server that trickles or hangs must not hold what
    // the user does meanwhile. Counted from now, so a request still running is not asked again.
    m_lastCommandTime = QDateTime::currentDateTime();
    retryScript();
}

void StartupScripts::gotCommand()
{
    received(m_data, m_commandKind);
}

void StartupScripts::received(const QString& text, const QString& kind)
{
    m_commandKind = kind;
    m_lastCommandTime = QDateTime::currentDateTime();
    const bool init = kind == QLatin1String("init");
    // The overlay says what it waits for next, in words, rather than when the script came.
    if (init)
        m_bridge.callMethod(ObjectName::Busy, QStringLiteral("setTextB"), QStringLiteral("프로그램 목록을 받는 중입니다"));

    // A script run from the queue was asked for (at start, by the user, hourly): its outcome is
    // said, whatever the retries beside the queue kept quiet about.
    m_outageTold = false;
    runScript(text, init, false);
    m_queue.next();
}

void StartupScripts::retryScript()
{
    // One attempt at a time; a catalogue still on its way is the attempt.
    if (m_retryHttp.isBusy() || m_catalogueBeside)
        return;
    qDebug() << "SCRIPT RETRY" << m_retryKind;
    m_retryHttp.get(Deployment::dataServer() + QStringLiteral("/c"), QString(), nullptr, nullptr);
}

void StartupScripts::gotRetryScript()
{
    if (m_retryHttp.succeeded())
        m_lastCommandTime = QDateTime::currentDateTime();
    runScript(m_retryHttp.text(), m_retryKind == QLatin1String("init"), true);
}

void StartupScripts::retryFailed()
{
    m_catalogueBeside = false;
    m_retry.schedule();
}

void StartupScripts::tellOutage(const QString& a, const QString& b)
{
    if (m_outageTold)
        return;
    m_outageTold = true;
    notice(a, b);
}

QStringList StartupScripts::catalogueLines(bool init) const
{
    QStringList lines{QStringLiteral("update|history|") + m_playLog.toString(), QStringLiteral("update|browse"),
                      QStringLiteral("update|favorite"),
                      // Programme files and banners after the pages are fed: the list never waits for them.
                      QStringLiteral("get|banner")};
    QSettings settings;
    const QString lastProgram = settings.value(QStringLiteral("lastProgram")).toString();
    if (!lastProgram.isEmpty())
        lines << QStringLiteral("update|program|") + lastProgram + QLatin1Char('|')
                     + settings.value(QStringLiteral("lastEpisode")).toString();
    if (init) {
        lines << QStringLiteral("last") << QStringLiteral("busy|stop") << QStringLiteral("keepalive|off");
        if (settings.value(QStringLiteral("showHelp")).toString() != QLatin1String("0")) {
            lines << QStringLiteral("help");
            settings.setValue(QStringLiteral("showHelp"), QStringLiteral("0"));
        }
    }
    return lines;
}

void StartupScripts::runScript(const QString& text, bool init, bool beside)
{
    bool catalogue = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // A server that ends its lines with CR LF means the same lines.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() == 4 && f.at(0) == QLatin1String("U")) {
            m_upgrade.offer(f);
        } else if (f.size() == 2 && f.at(0) == QLatin1String("P")) {
            // The session names torrents in lower case; anything but a hash loads nothing.
            if (!isHash(f.at(1))) {
                qDebug() << "P REFUSED: not a hash";
                continue;
            }
            const QString hash = f.at(1).toLower();
            catalogue = true;
            m_bridge.callMethod(ObjectName::Credit, QStringLiteral("updateTime"));
            if (hash == m_store.currentHash()) {
                qDebug() << "_got program 2_";
                m_store.fetchMissingBanners(); // banners that failed last time
                if (beside && !m_store.programmes().isEmpty()) {
                    m_retry.stop();
                    m_outageTold = false;
                }
                continue;
            }
            if (beside) {
                if (!m_catalogueBeside) {
                    m_catalogueBeside = true;
                    m_catalogueBesideInit = init;
                    m_store.fetch(hash);
                }
                continue;
            }
            // A catalogue asked for in the queue takes over from one loading beside it.
            m_catalogueBeside = false;
            m_queue.command(QStringLiteral("get|program|") + hash);
            queue(catalogueLines(init));
        } else if (f.size() == 2 && f.at(0) == QLatin1String("M")) {
            m_bridge.callMethod(ObjectName::Message, QStringLiteral("set"), f.at(1));
        }
    }
    if (catalogue)
        return;
    if (beside) {
        retryFailed();
        return;
    }
    // No usable script at start-up (or while retrying): never leave the user waiting on it.
    if (init || m_retry.failing())
        startupFailed(false);
}

void StartupScripts::notice(const QString& a, const QString& b)
{
    if (m_queue.removeAll(QStringLiteral("help")) > 0)
        QSettings().remove(QStringLiteral("showHelp"));
    queue({QStringLiteral("busy|setTextA|") + a, QStringLiteral("busy|setTextB|") + b,
           QStringLiteral("busy|setImage|cancel.svg"), QStringLiteral("busy|start|message")});
}

void StartupScripts::startupFailed(bool timedOut)
{
    m_retry.schedule();
    // Retries while the start-up overlay waits are "init" scripts themselves.
    const bool waiting = m_commandKind == QLatin1String("init");
    if (!waiting) {
        // The catalogue is already on screen; a timed-out update is said once, quietly retried.
        if (timedOut)
            tellOutage(QStringLiteral("프로그램 목록을 불러오지 못했습니다"), QStringLiteral("잠시 후 다시 시도합니다"));
        return;
    }
    if (m_store.programmes().isEmpty()) {
        // The saved copy is decoded off the window's thread: its line holds the queue until it
        // is in hand, so the page lines (after a timed-out catalogue, those already queued
        // behind it) see its programmes.
        const QString line = QStringLiteral("get|saved|") + (timedOut ? QLatin1Char('1') : QLatin1Char('0'));
        if (timedOut)
            m_queue.insertBehindHead(line);
        else
            m_queue.command(line);
        return;
    }
    showSaved(timedOut);
}

bool StartupScripts::loadSaved(bool timedOut)
{
    m_store.loadSaved([this, timedOut] {
        // What follows takes the places right behind this line, where it would have gone had
        // the saved copy been in hand at once.
        if (timedOut)
            showSaved(timedOut);
        else
            m_queue.queueBehindHead([this] { showSaved(false); });
        m_queue.next();
    });
    return true;
}

void StartupScripts::showSaved(bool timedOut)
{
    if (m_store.programmes().isEmpty()) {
        // Nothing to show: say so, and let the user retry now or quit. The retry timer keeps
        // trying meanwhile; the "init" kind brings the usual end of start-up once it succeeds.
        m_retryKind = QStringLiteral("init");
        if (m_queue.removeAll(QStringLiteral("help")) > 0)
            QSettings().remove(QStringLiteral("showHelp"));
        queue({QStringLiteral("busy|setTextA|저장된 프로그램 목록이 없습니다"),
               QStringLiteral("busy|setTextB|서버에 연결할 수 없습니다"), QStringLiteral("busy|setImage|cancel.svg"),
               QStringLiteral("busy|setActionOk|{retry}"), QStringLiteral("busy|setActionCancel|quit"),
               QStringLiteral("busy|start|retry")});
        return;
    }
    m_retryKind = QStringLiteral("update");
    if (!timedOut) {
        // The pages from the saved catalogue, and the end of start-up without the help tour.
        queue({QStringLiteral("update|history|") + m_playLog.toString(), QStringLiteral("update|browse"),
               QStringLiteral("update|favorite")});
        QSettings settings;
        const QString lastProgram = settings.value(QStringLiteral("lastProgram")).toString();
        if (!lastProgram.isEmpty())
            queue({QStringLiteral("update|program|") + lastProgram + QLatin1Char('|')
                   + settings.value(QStringLiteral("lastEpisode")).toString()});
        queue({QStringLiteral("last"), QStringLiteral("busy|stop"), QStringLiteral("keepalive|off")});
        tellOutage(QStringLiteral("서버에 연결할 수 없습니다"), QStringLiteral("저장된 프로그램 목록을 보여 드립니다"));
    } else {
        tellOutage(QStringLiteral("프로그램 목록을 불러오지 못했습니다"), QStringLiteral("저장된 프로그램 목록을 보여 드립니다"));
    }
}

void StartupScripts::catalogueTimedOut()
{
    if (m_catalogueBeside) {
        qDebug() << "CATALOGUE TIMEOUT" << m_store.currentHash();
        m_store.forgetHash();
        retryFailed();
        return;
    }
    if (!m_queue.head().startsWith(QLatin1String("get|program|")))
        return;
    qDebug() << "CATALOGUE TIMEOUT" << m_store.currentHash();
    // The torrent keeps downloading; forgetting its hash lets the next script's "P" line load
    // it again once it is complete. The saved catalogue stands in meanwhile (loaded before the
    // queued page lines run); the user is told after the start-up lines have run.
    m_store.forgetHash();
    startupFailed(true);
    m_queue.next();
}

void StartupScripts::catalogueMissing()
{
    if (m_catalogueBeside)
        retryFailed();
    else
        m_queue.next();
}

void StartupScripts::catalogueDecoded(bool ok)
{
    const bool beside = m_catalogueBeside;
    m_catalogueBeside = false;
    if (!ok) {
        if (beside) {
            // Shown and said when the retry started from the overlay with nothing to show.
            if (m_catalogueBesideInit && !m_store.programmes().isEmpty())
                queue(catalogueLines(true));
            tellOutage(QStringLiteral("새 프로그램 목록을 읽을 수 없습니다"),
                       m_store.programmes().isEmpty() ? QString() : QStringLiteral("저장된 프로그램 목록을 보여 드립니다"));
            retryFailed();
            return;
        }
        notice(QStringLiteral("새 프로그램 목록을 읽을 수 없습니다"),
               m_store.programmes().isEmpty() ? QString() : QStringLiteral("저장된 프로그램 목록을 보여 드립니다"));
        m_queue.next();
        return;
    }
    m_retry.stop();
    m_outageTold = false;
    m_retryKind = QStringLiteral("update");
    if (beside) {
        // The pages, after whatever the user queued meanwhile.
        queue(catalogueLines(m_catalogueBesideInit));
    } else {
        m_queue.next();
    }
}
