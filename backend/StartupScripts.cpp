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

namespace {
const QString kNoServer = QStringLiteral("서버에 연결할 수 없습니다");
const QString kNotLoaded = QStringLiteral("프로그램 목록을 불러오지 못했습니다");
const QString kUnreadable = QStringLiteral("새 프로그램 목록을 읽을 수 없습니다");
const QString kShowingSaved = QStringLiteral("저장된 프로그램 목록을 보여 드립니다");
} // namespace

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
    connect(&m_retry, &ScriptRetry::due, this, [this] {
        // One attempt at a time; a catalogue still on its way is the attempt.
        if (m_fetchRunning || m_loading)
            return;
        m_fetchAsked = false;
        m_fetchInit = !m_startupEnded;
        qDebug() << "SCRIPT RETRY" << (m_fetchInit ? "init" : "update");
        startFetch();
    });
    connect(&m_scriptHttp, &Http::completed, this, &StartupScripts::gotScript);

    m_startupWait.setSingleShot(true);
    connect(&m_startupWait, &QTimer::timeout, this, [this] {
        // Still nothing to show: the overlay offers to retry or quit while the fetch goes on.
        if (!m_startupEnded && m_store.programmes().isEmpty()) {
            qDebug() << "START-UP SCRIPT LATE";
            showSaved(kNoServer);
        }
    });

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
    // A script asked for is said, whatever the retries kept quiet about.
    m_outageTold = false;
    const bool init = kind == QLatin1String("init") && !m_startupEnded;
    if (init) {
        showSavedMeanwhile();
        m_startupWait.start(kStartupWaitMs);
    }
    // The request already running answers for this one too.
    if (m_fetchRunning) {
        m_fetchAsked = true;
        m_fetchInit = m_fetchInit || init;
        return;
    }
    m_fetchAsked = true;
    m_fetchInit = init;
    startFetch();
}

void StartupScripts::startFetch()
{
    m_fetchRunning = true;
    m_scriptHttp.get(Deployment::dataServer() + QStringLiteral("/c"), QString(), nullptr, nullptr);
}

void StartupScripts::gotScript()
{
    m_fetchRunning = false;
    if (m_scriptHttp.succeeded())
        m_lastCommandTime = QDateTime::currentDateTime();
    runScript(m_scriptHttp.text(), m_fetchInit, m_fetchAsked);
}

void StartupScripts::received(const QString& text, const QString& kind)
{
    m_commandKind = kind;
    m_lastCommandTime = QDateTime::currentDateTime();
    m_outageTold = false;
    runScript(text, kind == QLatin1String("init") && !m_startupEnded, true);
}

bool StartupScripts::fetching() const
{
    return m_fetchRunning;
}

bool StartupScripts::settled() const
{
    return !fetching() && !cataloguesPending() && !m_store.decoding();
}

void StartupScripts::fetchCatalogue(const QString& hash)
{
    if (!isHash(hash))
        return;
    const QString h = hash.toLower();
    if (!m_pending.contains(h))
        m_pending << h;
    if (!m_loading) {
        m_loaded = false;
        m_failure.clear();
    }
    loadNext();
}

void StartupScripts::download(const QString& url, const QString& file, const QString& text)
{
    if (m_commandKind == QLatin1String("init") && !m_startupEnded)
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
    // Counted from now, so a request still running is not asked again.
    m_lastCommandTime = QDateTime::currentDateTime();
    if (m_fetchRunning || m_loading)
        return;
    m_fetchAsked = false;
    m_fetchInit = false;
    startFetch();
}

void StartupScripts::tellOutage(const QString& a, const QString& b)
{
    if (m_outageTold)
        return;
    m_outageTold = true;
    notice(a, b);
}

QStringList StartupScripts::pageLines() const
{
    QStringList lines{QStringLiteral("update|history|") + m_playLog.toString(), QStringLiteral("update|browse"),
                      QStringLiteral("update|favorite")};
    QSettings settings;
    const QString lastProgram = settings.value(QStringLiteral("lastProgram")).toString();
    if (!lastProgram.isEmpty())
        lines << QStringLiteral("update|program|") + lastProgram + QLatin1Char('|')
                     + settings.value(QStringLiteral("lastEpisode")).toString();
    return lines;
}

QStringList StartupScripts::catalogueLines(bool init)
{
    QStringList lines = pageLines();
    // Programme files and banners after the pages are fed: the list never waits for them.
    lines.insert(3, QStringLiteral("get|banner"));
    if (init && !m_startupEnded) {
        m_startupEnded = true;
        m_startupWait.stop();
        lines << QStringLiteral("last") << QStringLiteral("busy|stop") << QStringLiteral("keepalive|off");
        QSettings settings;
        if (settings.value(QStringLiteral("showHelp")).toString() != QLatin1String("0")) {
            lines << QStringLiteral("help");
            settings.setValue(QStringLiteral("showHelp"), QStringLiteral("0"));
        }
    }
    return lines;
}

void StartupScripts::runScript(const QString& text, bool init, bool asked)
{
    // The overlay says what it waits for next, in words, rather than when the script came.
    if (init && !m_startupEnded)
        m_bridge.callMethod(ObjectName::Busy, QStringLiteral("setTextB"), QStringLiteral("프로그램 목록을 받는 중입니다"));

    bool catalogue = false;
    QStringList hashes;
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
            if (hash == m_store.currentHash() && !m_loading) {
                qDebug() << "_got program 2_";
                m_store.fetchMissingBanners(); // banners that failed last time
                if (!m_store.programmes().isEmpty()) {
                    m_retry.stop();
                    if (init && !m_startupEnded)
                        queue(catalogueLines(true));
                }
                continue;
            }
            if (!hashes.contains(hash))
                hashes << hash;
        } else if (f.size() == 2 && f.at(0) == QLatin1String("M")) {
            m_bridge.callMethod(ObjectName::Message, QStringLiteral("set"), f.at(1));
        }
    }
    if (!catalogue) {
        m_retry.schedule();
        // Retries fail quietly: the outage has been told.
        if (asked)
            failed(kNoServer, init);
        return;
    }
    if (hashes.isEmpty())
        return;
    if (!m_loading) {
        m_loaded = false;
        m_failure.clear();
        m_loadInit = init;
        m_loadAsked = asked;
    } else {
        m_loadInit = m_loadInit || init;
        m_loadAsked = m_loadAsked || asked;
    }
    for (const QString& hash : qAsConst(hashes)) {
        qDebug().noquote() << "CATALOGUE" << hash;
        if (!m_pending.contains(hash))
            m_pending << hash;
    }
    loadNext();
}

void StartupScripts::loadNext()
{
    if (m_loading)
        return;
    if (m_pending.isEmpty()) {
        if (m_loaded)
            return;
        m_retry.schedule();
        if (m_loadAsked)
            failed(m_failure.isEmpty() ? kNotLoaded : m_failure, m_loadInit);
        return;
    }
    m_loading = true;
    m_store.fetch(m_pending.takeFirst());
}

void StartupScripts::failed(const QString& a, bool init)
{
    if (!m_startupEnded) {
        // Only a start-up script speaks for the start-up.
        if (!init)
            return;
        // The saved copy is decoded off the window's thread; what it shows follows.
        m_store.loadSaved([this, a] { showSaved(a); });
        return;
    }
    tellOutage(a, m_store.programmes().isEmpty() ? QString() : kShowingSaved);
}

void StartupScripts::notice(const QString& a, const QString& b)
{
    if (m_queue.removeAll(QStringLiteral("help")) > 0)
        QSettings().remove(QStringLiteral("showHelp"));
    queue({QStringLiteral("busy|setTextA|") + a, QStringLiteral("busy|setTextB|") + b,
           QStringLiteral("busy|setImage|cancel.svg"), QStringLiteral("busy|start|message")});
}

void StartupScripts::showSavedMeanwhile()
{
    m_store.loadSaved([this] {
        if (m_startupEnded || m_store.programmes().isEmpty())
            return;
        // The pages and the end of start-up from the saved copy, without the help tour: the
        // server's catalogue refreshes them when it comes.
        qDebug() << "START-UP WITH THE SAVED CATALOGUE";
        m_startupEnded = true;
        m_startupWait.stop();
        queue(pageLines());
        queue({QStringLiteral("last"), QStringLiteral("busy|stop"), QStringLiteral("keepalive|off")});
    });
}

void StartupScripts::showSaved(const QString& a)
{
    if (m_startupEnded) {
        tellOutage(a, m_store.programmes().isEmpty() ? QString() : kShowingSaved);
        return;
    }
    if (m_store.programmes().isEmpty()) {
        // Nothing to show: say so, and let the user retry now or quit. The retries go on
        // meanwhile and bring the usual end of start-up once one succeeds.
        m_startupWait.stop();
        if (m_queue.removeAll(QStringLiteral("help")) > 0)
            QSettings().remove(QStringLiteral("showHelp"));
        queue({QStringLiteral("busy|setTextA|저장된 프로그램 목록이 없습니다"), QStringLiteral("busy|setTextB|") + kNoServer,
               QStringLiteral("busy|setImage|cancel.svg"), QStringLiteral("busy|setActionOk|{retry}"),
               QStringLiteral("busy|setActionCancel|quit"), QStringLiteral("busy|start|retry")});
        return;
    }
    // The pages from the saved catalogue, and the end of start-up without the help tour.
    m_startupEnded = true;
    m_startupWait.stop();
    queue(pageLines());
    queue({QStringLiteral("last"), QStringLiteral("busy|stop"), QStringLiteral("keepalive|off")});
    tellOutage(a, kShowingSaved);
}

void StartupScripts::catalogueTimedOut()
{
    if (!m_loading)
        return;
    qDebug() << "CATALOGUE TIMEOUT" << m_store.currentHash();
    // The torrent keeps downloading; forgetting its hash lets the next script's "P" line load
    // it again once it is complete.
    m_store.forgetHash();
    m_loading = false;
    m_failure = kNotLoaded;
    loadNext();
}

void StartupScripts::catalogueMissing()
{
    if (!m_loading)
        return;
    qDebug() << "CATALOGUE FILE MISSING" << m_store.currentHash();
    m_loading = false;
    m_failure = kNotLoaded;
    loadNext();
}

void StartupScripts::catalogueDecoded(bool ok)
{
    if (!m_loading) {
        // A catalogue placed without being asked for (a test, a torrent completing late).
        if (ok) {
            m_retry.stop();
            m_outageTold = false;
        } else {
            notice(kUnreadable, m_store.programmes().isEmpty() ? QString() : kShowingSaved);
        }
        return;
    }
    m_loading = false;
    if (!ok) {
        m_failure = kUnreadable;
        loadNext();
        return;
    }
    m_loaded = true;
    m_retry.stop();
    m_outageTold = false;
    // The pages, after whatever the user queued meanwhile.
    queue(catalogueLines(m_loadInit));
    loadNext();
}
