#include "backend/BackEnd.h"

#include "backend/Catalogue.h"
#include "bridge/ObjectNames.h"
#include "deployment/Deployment.h"
#include "backend/Platform.h"
#include "storage/FileUtil.h"
#include "stream/EpisodeNeighbours.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QDirIterator>
#include <QJsonDocument>
#include <QStorageInfo>
#include <QQmlApplicationEngine>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

QString BackEnd::m_pathData;

BackEnd::BackEnd(QQmlApplicationEngine* engine)
    : Http(nullptr)
    , m_engine(engine)
    , m_bridge(engine)
    , m_torrent(m_paths)
    , m_playback(m_torrent, m_bridge, *this, m_paths)
    , m_playLog(m_paths)
    , m_search(m_bridge, *this, m_paths, *this, m_playLog, m_playback)
    , m_monitor(m_torrent, m_playback, m_cache, m_playLog, m_bridge, *this, m_paths, *this)
    , m_cache(m_paths, m_bridge, m_playback)
    , m_remote(&m_bridge)
    , m_opener(m_bridge, *this, m_paths, m_torrent, m_search, m_playback)
{
    if (!engine)
        return;

    const QList<QObject*> roots = engine->rootObjects();
    if (!roots.isEmpty()) {
        connect(roots.first(), SIGNAL(command(QString)), this, SLOT(command(QString)));
        connect(roots.first(), SIGNAL(removeWait()), this, SLOT(removeWait()));
    }

    QSettings settings;
    setProperty(ObjectName::Main, QStringLiteral("m_version"), QString::fromLatin1(kVersion));
    settings.setValue(QStringLiteral("version"), QString::fromLatin1(kVersion));
    qDebug() << "version" << settings.value(QStringLiteral("version")).toString();

    m_pathData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_paths.data = m_pathData;
    setProperty(ObjectName::Main, QStringLiteral("m_pathData"), m_pathData);

    m_pathProgram = m_pathData + QStringLiteral("/program");
    m_pathBanner = m_pathProgram + QStringLiteral("/banner");
    m_pathSearch = m_pathData + QStringLiteral("/search");
    m_pathGoogle = m_pathSearch + QStringLiteral("/google");
    m_pathHistory = m_pathData + QStringLiteral("/history");
    m_pathResume = m_pathData + QStringLiteral("/resume");
    m_pathDownload = m_pathData + QStringLiteral("/download");

    // The history, the positions, the log and the settings say what the user watches: no other
    // user of the machine reads them. Everything made from here on is the user's alone, and the
    // profile of an earlier version (0755, 0644) is closed at its top.
    ::umask(077);
    QDir().mkpath(m_pathData);
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile::setPermissions(m_pathData, owner | QFileDevice::ExeOwner);
    QFile::setPermissions(settings.fileName(), owner);

    removeDir(m_pathGoogle);
    QDir data(m_pathData);
    for (const char* sub : {"program", "program/banner", "search", "search/google", "history",
                            "resume", "download"})
        data.mkpath(QLatin1String(sub));

    const int cacheSize = settings.value(QStringLiteral("cacheSize")).toInt();
    m_cache.setSize(cacheSize == 0 ? 50 : cacheSize);

    QString location = settings.value(QStringLiteral("cacheLocation")).toString();
    if (location.isEmpty())
        location = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    command(QStringLiteral("set|cache|location|") + location);

    m_playLog.open();

    m_torrent.initialize();

    m_remote.setChannel(settings.value(QStringLiteral("remoteChannel")).toInt());

    for (const char* line : {"keepalive|on", "busy|setTextA|_Initializing_", "busy|setTextB|",
                             "busy|setImage|settings.svg", "busy|start|wait", "get|command|init"})
        command(QLatin1String(line));

    connect(&m_banners, &BannerFetcher::landed, this,
            [this](const QString& id) { callMethod(ObjectName::Main, QStringLiteral("showBanner"), id); });

    m_programTimer.setSingleShot(true);
    connect(&m_programTimer, &QTimer::timeout, this, &BackEnd::programTimedOut);
    connect(&m_torrent, &Torrent::finished, this, [this](const QString& hash) {
        // Independent tests: one torrent may be both.
        if (hash == m_torrent.programHash)
            gotProgram();
        if (hash == m_torrent.upgradeHash)
            gotUpgrade();
        // An episode complete: the cache page shows its size and the new total now, and the
        // limit is checked with it.
        if (hash != m_torrent.programHash && hash != m_torrent.upgradeHash)
            command(QStringLiteral("update|cache"));
    });
    connect(&m_remote, &Remote::showRequested, this,
            [this](const QString& id, const QString& episode, const QString& date, const QString& hash) {
                m_search.start(id, episode, date, true, hash);
            });
    connect(&m_monitor, &Monitor::played, &m_remote, &Remote::sendStats);
    connect(&m_catalogue, &CatalogueLoader::loaded, this, &BackEnd::gotCatalogue);
    connect(&m_retry, &ScriptRetry::due, this, &BackEnd::retryScript);
    connect(&m_retryHttp, &Http::completed, this, &BackEnd::gotRetryScript);

    connect(&m_timer, &QTimer::timeout, this, &BackEnd::getCommand);
    m_lastCommandTime = QDateTime::currentDateTime();
    m_timer.start(5000);
}

BackEnd::~BackEnd()
{
    // The position being watched goes in with the last save, whether the program was quit, sent
    // a signal (a logout) or closed with the window.
    if (QObject* bar = find(ObjectName::Player)) {
        const QString hash = bar->property("m_hash").toString();
        const QObject* player = bar->property("m_player").value<QObject*>();
        if (!hash.isEmpty() && player && player->property("playbackState").toInt() != 0)
            logSeek(hash, QString::number(player->property("position").toInt()),
                    QString::number(player->property("duration").toLongLong()));
    }
    m_playLog.save();
}

// ---- command queue ---------------------------------------------------------------------------

void BackEnd::command(QString line)
{
    if (line.isEmpty())
        return;
    if (line == QLatin1String("next")) {
        if (!m_commands.isEmpty())
            run();
        return;
    }
    m_commands.append(line);
    if (m_commands.size() == 1)
        run();
}

void BackEnd::next()
{
    if (m_commands.isEmpty())
        return;
    m_commands.removeFirst();
    if (!m_commands.isEmpty())
        command(QStringLiteral("next"));
}

void BackEnd::removeWait()
{
    if (!m_commands.isEmpty() && m_commands.first() == QLatin1String("wait"))
        next();
}

void BackEnd::prependCommands(QStringList lines)
{
    for (int i = lines.size() - 1; i >= 0; --i)
        m_commands.prepend(lines.at(i));
}

void BackEnd::run()
{
    // A run of immediate lines is a loop here rather than a recursion through next(), so a long
    // script cannot exhaust the stack; the order is the same: the next line starts before
    // control returns to the event loop.
    if (m_running) {
        m_pending = true;
        return;
    }
    m_running = true;
    do {
        m_pending = false;
        if (!execute(m_commands.first()))
            next();
    } while (m_pending && !m_commands.isEmpty());
    m_running = false;
}

bool BackEnd::execute(const QString& line)
{
    QStringList f = line.split(QLatin1Char('|'));
    const QString verb = f.at(0);
    // A path may itself hold '|': in the lines that carry one, it is the field whose place
    // leaves the fixed fields around it, so the pieces it was split into are joined again.
    const auto joinPath = [&f](int first, int fieldsAfter) {
        const int last = f.size() - 1 - fieldsAfter;
        if (last > first) {
            f[first] = f.mid(first, last - first + 1).join(QLatin1Char('|'));
            f.erase(f.begin() + first + 1, f.begin() + last + 1);
        }
    };
    if (verb == QLatin1String("play"))
        joinPath(1, 4); // play|file|hash|id|episode|pause
    else if (verb == QLatin1String("subtitle"))
        joinPath(1, 0); // subtitle|file
    else if (f.size() > 3 && (f.at(1) == QLatin1String("fileDialog") || f.at(1) == QLatin1String("history")))
        joinPath(2, 0); // update|fileDialog|folder, update|history|records
    else if (f.size() > 4 && verb == QLatin1String("set") && f.at(1) == QLatin1String("cache"))
        joinPath(3, 0); // set|cache|location|folder
    const int n = f.size();

    if (verb != QLatin1String("download") && !(n > 2 && f.at(1) == QLatin1String("setTextB")))
        qDebug().noquote() << "COMMAND :" << line.left(80);
    emit lineRan(line);

    if (verb == QLatin1String("busy")) {
        static const QStringList oneArg{QStringLiteral("start"), QStringLiteral("setTextA"),
                                        QStringLiteral("setTextB"), QStringLiteral("setImage"),
                                        QStringLiteral("setActionOk")};
        if (n == 2 && (f.at(1) == QLatin1String("stop") || f.at(1) == QLatin1String("clearList")))
            callMethod(ObjectName::Busy, f.at(1));
        else if (n == 3 && oneArg.contains(f.at(1)))
            callMethod(ObjectName::Busy, f.at(1), f.at(2));
        else if (n >= 3 && f.at(1) == QLatin1String("setActionCancel"))
            callMethod(ObjectName::Busy, f.at(1), f.at(2));
        return false;
    }

    if (verb == QLatin1String("wait")) {
        if (n == 2)
            QTimer::singleShot(f.at(1).toInt(), this, &BackEnd::next);
        // Any other form waits for removeWait() or for whoever calls next().
        return true;
    }

    if (verb == QLatin1String("cursor") && n == 2) {
        if (f.at(1) == QLatin1String("show")) {
            if (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
        } else if (f.at(1) == QLatin1String("hide")) {
            if (!QGuiApplication::overrideCursor())
                QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        }
        return false;
    }

    if (verb == QLatin1String("play") && n == 6) {
        play(f);
        return false;
    }
    if (verb == QLatin1String("subtitle") && n == 2) {
        callMethod(ObjectName::Player, QStringLiteral("addSubtitleFile"), f.at(1));
        return false;
    }
    if (verb == QLatin1String("stop") && n == 1) {
        callMethod(ObjectName::Player, QStringLiteral("stopVideo"));
        return false;
    }
    if (verb == QLatin1String("monitor") && n == 5) {
        m_monitor.start(f.at(1), f.at(2), f.at(3), f.at(4) == QLatin1String("1"));
        return false;
    }
    if (verb == QLatin1String("file") && n == 2) {
        m_monitor.switchFile(f.at(1).toInt());
        return false;
    }
    if (verb == QLatin1String("eject") && n == 1) {
        eject();
        return false;
    }
    if (verb == QLatin1String("last") && n == 1) {
        last();
        return false;
    }
    // These lines put a hash into a path: anything but 40 hexadecimal digits is refused.
    if (verb == QLatin1String("que") && n >= 3) {
        if (isHash(f.at(1)))
            queue(f.at(1), f.at(2));
        else
            qDebug() << "REFUSED: not a hash";
        return false;
    }
    if (verb == QLatin1String("log") && (n == 4 || n == 5) && f.at(1) == QLatin1String("seek")) {
        if (isHash(f.at(2)))
            logSeek(f.at(2), f.at(3), f.value(4));
        else
            qDebug() << "REFUSED: not a hash";
        return false;
    }
    if (verb == QLatin1String("delete") && n == 3 && f.at(1) == QLatin1String("cache")) {
        if (isHash(f.at(2)))
            deleteCache(f.at(2));
        else
            qDebug() << "REFUSED: not a hash";
        return false;
    }
    if (verb == QLatin1String("remote") && n >= 2) {
        if (n == 3 && f.at(1) == QLatin1String("channel"))
            m_remote.setChannel(f.at(2).toInt());
        m_remote.broadcast(f.mid(1).join(QLatin1Char('|')));
        return false;
    }

    if (verb == QLatin1String("keepalive") && n == 2) {
        if (f.at(1) == QLatin1String("on"))
            m_keepAlive.setState(true);
        else if (f.at(1) == QLatin1String("off"))
            m_keepAlive.setState(false);
        return false;
    }

    if (verb == QLatin1String("set") && n == 4 && f.at(1) == QLatin1String("cache")) {
        if (f.at(2) == QLatin1String("size")) {
            m_cache.setSize(f.at(3).toInt());
            QSettings().setValue(QStringLiteral("cacheSize"), m_cache.size());
        } else if (f.at(2) == QLatin1String("location")) {
            setCacheLocation(f.at(3));
        }
        return false;
    }

    if (verb == QLatin1String("get")) {
        if (n == 3 && f.at(1) == QLatin1String("command")) {
            m_commandKind = f.at(2);
            get(Deployment::dataServer() + QStringLiteral("/c"), QString(), this, SLOT(gotCommand()));
            return true;
        }
        if (n == 3 && f.at(1) == QLatin1String("program")) {
            getProgram(f.at(2));
            return true;
        }
        if (n >= 2 && f.at(1) == QLatin1String("banner")) {
            getBanner();
            return true;
        }
        return false;
    }

    if (verb == QLatin1String("download") && n == 4) {
        if (m_commandKind == QLatin1String("init"))
            callMethod(ObjectName::Busy, QStringLiteral("setTextB"), f.at(3));
        get(f.at(1), f.at(2), this, SLOT(gotDownload()));
        return true;
    }

    if (verb == QLatin1String("upgrade") && n == 1) {
        upgrade();
        return false;
    }

    if (verb == QLatin1String("update")) {
        if (n == 2 && f.at(1) == QLatin1String("browse")) {
            const QByteArrayList parts = rows();
            if (parts.size() > 1) {
                // Thousands of rows at once would hold the window for longer than a frame.
                feedBrowse(parts, 0);
                return true;
            }
            callMethod(ObjectName::PageBrowse, QStringLiteral("update"), QString::fromUtf8(parts.value(0)));
        } else if (n == 3 && f.at(1) == QLatin1String("history")) {
            callMethod(ObjectName::PageHistory, QStringLiteral("update"), f.at(2));
        } else if (n == 2 && f.at(1) == QLatin1String("favorite")) {
            callMethod(ObjectName::PageFavorite, QStringLiteral("update"));
        } else if (n == 2 && f.at(1) == QLatin1String("cache")) {
            updateCache();
        } else if (n == 4 && f.at(1) == QLatin1String("program")) {
            if (!f.at(2).isEmpty()) {
                callMethod(ObjectName::PageProgram, QStringLiteral("update"),
                           QString::fromUtf8(QJsonDocument(program(f.at(2))).toJson(QJsonDocument::Indented)),
                           f.at(3));
            }
        } else if (n == 3 && f.at(1) == QLatin1String("fileDialog")) {
            updateFileDialog(f.at(2));
        }
        return false;
    }

    if (verb == QLatin1String("search") && n == 6 && f.at(1) == QLatin1String("start")) {
        m_search.start(f.at(2), f.at(3), f.at(4), f.at(5).toInt() != 0, QString());
        return false;
    }
    if (verb == QLatin1String("search") && n == 3 && f.at(1) == QLatin1String("get")) {
        m_search.setPage(f.at(2).toInt());
        m_search.getPage();
        return false;
    }
    if (verb == QLatin1String("search") && n == 2 && f.at(1) == QLatin1String("cancel")) {
        m_search.stop();
        m_playback.cancelPending();
        return false;
    }

    if (verb == QLatin1String("torrent")) {
        if (n == 3 && f.at(1) == QLatin1String("add"))
            m_torrent.addByHash(f.at(2), m_pathCache + QLatin1Char('/') + f.at(2), isPublished(f.at(2)));
        else if (n == 4 && f.at(1) == QLatin1String("remove"))
            m_torrent.removeByHash(f.at(2), f.at(3) == QLatin1String("1"));
        return false;
    }

    if (verb == QLatin1String("open") && n >= 3) {
        // A path or link may itself hold '|'.
        const QString argument = f.mid(2).join(QLatin1Char('|'));
        if (f.at(1) == QLatin1String("start"))
            m_opener.openAfterStartUp(argument);
        else if (f.at(1) == QLatin1String("link"))
            m_opener.open(argument);
        return false;
    }

    if (verb == QLatin1String("help")) {
        setProperty(ObjectName::Help, QStringLiteral("visible"), true);
        return false;
    }

    if (verb == QLatin1String("quit")) {
        setProperty(ObjectName::Main, QStringLiteral("visible"), false);
        QCoreApplication::quit();
        return false;
    }

    return false;
}

void BackEnd::setCacheLocation(const QString& folder)
{
    QDir(folder).mkpath(QStringLiteral("ZEBO"));
    m_pathCache = QDir::cleanPath(folder) + QStringLiteral("/ZEBO");
    QSettings().setValue(QStringLiteral("cacheLocation"), folder);
    setProperty(ObjectName::Main, QStringLiteral("m_cacheLocation"), folder);
    command(QStringLiteral("update|cache"));
}

// ---- server scripts, catalogue and upgrade ---------------------------------------------------

void BackEnd::getCommand()
{
    if (m_lastCommandTime.secsTo(QDateTime::currentDateTime()) > 3600)
        command(QStringLiteral("get|command|update"));
}

void BackEnd::gotCommand()
{
    m_lastCommandTime = QDateTime::currentDateTime();
    const bool init = m_commandKind == QLatin1String("init");
    // The overlay says what it waits for next, in words, rather than when the script came.
    if (init)
        callMethod(ObjectName::Busy, QStringLiteral("setTextB"), QStringLiteral("프로그램 목록을 받는 중입니다"));

    // A script run from the queue was asked for (at start, by the user, hourly): its outcome is
    // said, whatever the retries beside the queue kept quiet about.
    m_outageTold = false;
    runScript(m_data, init, false);
    next();
}

void BackEnd::retryScript()
{
    // One attempt at a time; a catalogue still on its way is the attempt.
    if (m_retryHttp.isBusy() || m_catalogueBeside)
        return;
    qDebug() << "SCRIPT RETRY" << m_retryKind;
    m_retryHttp.get(Deployment::dataServer() + QStringLiteral("/c"), QString(), nullptr, nullptr);
}

void BackEnd::gotRetryScript()
{
    if (m_retryHttp.succeeded())
        m_lastCommandTime = QDateTime::currentDateTime();
    runScript(m_retryHttp.text(), m_retryKind == QLatin1String("init"), true);
}

void BackEnd::retryFailed()
{
    m_catalogueBeside = false;
    m_retry.schedule();
}

void BackEnd::tellOutage(const QString& a, const QString& b)
{
    if (m_outageTold)
        return;
    m_outageTold = true;
    notice(a, b);
}

QStringList BackEnd::catalogueLines(bool init)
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

void BackEnd::runScript(const QString& text, bool init, bool beside)
{
    bool catalogue = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // A server that ends its lines with CR LF means the same lines.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() == 4 && f.at(0) == QLatin1String("U")) {
            upgradeLine(f);
        } else if (f.size() == 2 && f.at(0) == QLatin1String("P")) {
            // The session names torrents in lower case; anything but a hash loads nothing.
            if (!isHash(f.at(1))) {
                qDebug() << "P REFUSED: not a hash";
                continue;
            }
            const QString hash = f.at(1).toLower();
            catalogue = true;
            callMethod(ObjectName::Credit, QStringLiteral("updateTime"));
            if (hash == m_torrent.programHash) {
                qDebug() << "_got program 2_";
                m_banners.fetchMissing(m_programs, m_pathBanner); // banners that failed last time
                if (beside && !m_programs.isEmpty()) {
                    m_retry.stop();
                    m_outageTold = false;
                }
                continue;
            }
            if (beside) {
                if (!m_catalogueBeside) {
                    m_catalogueBeside = true;
                    m_catalogueBesideInit = init;
                    getProgram(hash);
                }
                continue;
            }
            // A catalogue asked for in the queue takes over from one loading beside it.
            m_catalogueBeside = false;
            command(QStringLiteral("get|program|") + hash);
            for (const QString& l : catalogueLines(init))
                command(l);
        } else if (f.size() == 2 && f.at(0) == QLatin1String("M")) {
            callMethod(ObjectName::Message, QStringLiteral("set"), f.at(1));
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

bool BackEnd::loadSavedCatalogue()
{
    QJsonArray saved;
    if (!Catalogue::decodeFile(m_pathProgram + QStringLiteral("/p.data"), Deployment::catalogueMask(), saved)
        || saved.isEmpty())
        return false;
    m_programs = saved;
    qDebug() << "_saved program_" << m_programs.size();
    return true;
}

void BackEnd::notice(const QString& a, const QString& b)
{
    if (m_commands.removeAll(QStringLiteral("help")) > 0)
        QSettings().remove(QStringLiteral("showHelp"));
    command(QStringLiteral("busy|setTextA|") + a);
    command(QStringLiteral("busy|setTextB|") + b);
    command(QStringLiteral("busy|setImage|cancel.svg"));
    command(QStringLiteral("busy|start|message"));
}

void BackEnd::startupFailed(bool timedOut)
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
    if (m_programs.isEmpty())
        loadSavedCatalogue();
    if (m_programs.isEmpty()) {
        // Nothing to show: say so, and let the user retry now or quit. The retry timer keeps
        // trying meanwhile; the "init" kind brings the usual end of start-up once it succeeds.
        m_retryKind = QStringLiteral("init");
        if (m_commands.removeAll(QStringLiteral("help")) > 0)
            QSettings().remove(QStringLiteral("showHelp"));
        for (const QString& line : {QStringLiteral("busy|setTextA|저장된 프로그램 목록이 없습니다"),
                                    QStringLiteral("busy|setTextB|서버에 연결할 수 없습니다"),
                                    QStringLiteral("busy|setImage|cancel.svg"),
                                    QStringLiteral("busy|setActionOk|{retry}"),
                                    QStringLiteral("busy|setActionCancel|quit"),
                                    QStringLiteral("busy|start|retry")})
            command(line);
        return;
    }
    m_retryKind = QStringLiteral("update");
    if (!timedOut) {
        // The pages from the saved catalogue, and the end of start-up without the help tour.
        command(QStringLiteral("update|history|") + m_playLog.toString());
        command(QStringLiteral("update|browse"));
        command(QStringLiteral("update|favorite"));
        QSettings settings;
        const QString lastProgram = settings.value(QStringLiteral("lastProgram")).toString();
        if (!lastProgram.isEmpty())
            command(QStringLiteral("update|program|") + lastProgram + QLatin1Char('|')
                    + settings.value(QStringLiteral("lastEpisode")).toString());
        command(QStringLiteral("last"));
        command(QStringLiteral("busy|stop"));
        command(QStringLiteral("keepalive|off"));
        tellOutage(QStringLiteral("서버에 연결할 수 없습니다"), QStringLiteral("저장된 프로그램 목록을 보여 드립니다"));
    } else {
        tellOutage(QStringLiteral("프로그램 목록을 불러오지 못했습니다"), QStringLiteral("저장된 프로그램 목록을 보여 드립니다"));
    }
}

void BackEnd::getProgram(const QString& hash)
{
    if (m_torrent.isComplete(hash)) {
        gotProgram();
        return;
    }
    m_torrent.programHash = hash;
    m_torrent.addByHash(hash, m_pathDownload, true);
    m_programTimer.start(Deployment::catalogueTimeoutMs());
}

void BackEnd::programTimedOut()
{
    if (m_catalogueBeside) {
        qDebug() << "CATALOGUE TIMEOUT" << m_torrent.programHash;
        m_torrent.programHash.clear();
        retryFailed();
        return;
    }
    if (m_commands.isEmpty() || !m_commands.first().startsWith(QLatin1String("get|program|")))
        return;
    qDebug() << "CATALOGUE TIMEOUT" << m_torrent.programHash;
    // The torrent keeps downloading; forgetting its hash lets the next script's "P" line load
    // it again once it is complete. The saved catalogue stands in meanwhile (loaded before the
    // queued page lines run); the user is told after the start-up lines have run.
    m_torrent.programHash.clear();
    startupFailed(true);
    next();
}

void BackEnd::getBanner()
{
    m_programFiles.saveAll(m_programs, m_pathProgram);
    m_banners.fetchMissing(m_programs, m_pathBanner);
    // A turn of the event loop before the lines behind, so that a frame comes between.
    QTimer::singleShot(1, this, &BackEnd::next);
}

void BackEnd::gotDownload()
{
    next();
}

void BackEnd::upgradeLine(const QStringList& f)
{
    const QString version = f.at(1);
    // Only a well-formed line may clean up the download folder: a version of digits and dots,
    // the platform, and a real hash.
    static const QRegularExpression versionPattern(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    if (!versionPattern.match(version).hasMatch() || !isHash(f.at(3))) {
        qDebug() << "U REFUSED:" << f;
        return;
    }
    if (!(version > QString::fromLatin1(kVersion)))
        return;
    if (f.at(2) != QLatin1String("M"))
        return;
    const QString hash = f.at(3).toLower();
    if (hash == m_torrent.upgradeHash) {
        if (m_torrent.isComplete(hash))
            gotUpgrade();
        return;
    }
    m_upgradeVersion = version;
    m_torrent.upgradeHash = hash;
    m_torrent.addByHash(hash, m_pathDownload, true);
    QList<QFileInfo> files;
    listFiles(m_pathDownload, files);
    for (const QFileInfo& file : qAsConst(files)) {
        if (!file.fileName().contains(m_upgradeVersion) && !file.fileName().endsWith(QLatin1String(".data")))
            QFile::remove(file.absoluteFilePath());
    }
}

void BackEnd::upgrade()
{
    const QString image = m_pathDownload + QStringLiteral("/ZEBO_") + m_upgradeVersion + QStringLiteral(".dmg");
    Platform::openUpgradeImage(image, m_upgradeVersion);
    if (m_engine)
        emit m_engine->quit();
}

void BackEnd::gotProgram()
{
    m_programTimer.stop();
    const QString source = m_pathDownload + QStringLiteral("/p.data");
    if (!QFileInfo::exists(source)) {
        if (m_catalogueBeside)
            retryFailed();
        else
            next();
        return;
    }
    // Decoded before it replaces anything, and off the window's thread: the line that asked for
    // the catalogue stays at the head of the queue, so the page lines behind it wait for it.
    if (!m_catalogue.load(source, Deployment::catalogueMask(), m_pathProgram + QStringLiteral("/p.data")))
        qDebug() << "CATALOGUE ALREADY LOADING";
}

void BackEnd::gotCatalogue(bool ok, const QJsonArray& programmes, const QByteArrayList& rows, const QDate& day)
{
    const bool beside = m_catalogueBeside;
    m_catalogueBeside = false;
    if (!ok) {
        qWarning() << "CATALOGUE UNREADABLE" << m_torrent.programHash;
        // Forgetting the hash lets the next script's "P" line try it again.
        m_torrent.programHash.clear();
        if (m_programs.isEmpty())
            loadSavedCatalogue();
        if (beside) {
            // Shown and said when the retry started from the overlay with nothing to show.
            if (m_catalogueBesideInit && !m_programs.isEmpty()) {
                for (const QString& line : catalogueLines(true))
                    command(line);
            }
            tellOutage(QStringLiteral("새 프로그램 목록을 읽을 수 없습니다"),
                       m_programs.isEmpty() ? QString() : QStringLiteral("저장된 프로그램 목록을 보여 드립니다"));
            retryFailed();
            return;
        }
        notice(QStringLiteral("새 프로그램 목록을 읽을 수 없습니다"),
               m_programs.isEmpty() ? QString() : QStringLiteral("저장된 프로그램 목록을 보여 드립니다"));
        next();
        return;
    }
    m_programs = programmes;
    m_rows = rows;
    m_rowsOf = programmes;
    m_rowsDay = day;
    m_retry.stop();
    m_outageTold = false;
    const bool besideInit = m_catalogueBesideInit;
    m_retryKind = QStringLiteral("update");
    if (beside) {
        // The pages, after whatever the user queued meanwhile.
        for (const QString& line : catalogueLines(besideInit))
            command(line);
    } else {
        next();
    }
    qDebug() << "_got program_";
}

void BackEnd::gotUpgrade()
{
    callMethod(ObjectName::Upgrade, QStringLiteral("set"), m_upgradeVersion);
    qDebug() << "_got upgrade_";
}

// ---- play history and resume ------------------------------------------------------------------

void BackEnd::play(const QStringList& f)
{
    const QString& file = f.at(1);
    const QString& hash = f.at(2);
    const QString& id = f.at(3);
    const QString& episode = f.at(4);
    const QString& pause = f.at(5);
    if (!QFileInfo::exists(file))
        return;
    // The hash names the history record's file.
    if (!isHash(hash)) {
        qDebug() << "REFUSED: not a hash";
        return;
    }
    // An episode from outside the catalogue is named as the monitor made it out.
    QString title = program(id).value(QStringLiteral("title")).toString();
    if (title.isEmpty() && m_monitor.hash == hash)
        title = m_monitor.title;
    const QString position = m_playLog.begin(id, episode, hash, file, title);
    callMethod(ObjectName::Player, QStringLiteral("setNeighbours"), EpisodeNeighbours::of(program(id), episode));
    callMethod(ObjectName::Player, QStringLiteral("playVideo"),
               QStringList{file, hash, id, episode, pause, position}.join(QLatin1Char('\t')));
}

void BackEnd::logSeek(const QString& hash, const QString& ms, const QString& duration)
{
    m_playLog.seek(hash, ms, duration);
    callMethod(ObjectName::PageHistory, QStringLiteral("setSeek"), hash, ms, duration);
}

void BackEnd::queue(const QString& hash, const QString& pause)
{
    const QJsonObject r = m_playLog.record(hash);
    const QString recordHash = r.value(QStringLiteral("hash")).toString();
    if (!isHash(recordHash))
        return;
    const QString id = r.value(QStringLiteral("id")).toString();
    const QString episode = r.value(QStringLiteral("episode")).toString();
    command(QStringLiteral("play|") + r.value(QStringLiteral("filePath")).toString() + QLatin1Char('|')
            + recordHash + QLatin1Char('|') + id + QLatin1Char('|') + episode + QLatin1Char('|') + pause);
    const QString h = recordHash.toLower();
    // An episode stopped (ejected) keeps its torrent but not its monitor: a file still
    // downloading is only read through the monitor's piece-aware reader.
    if (h != m_playback.streamHash() || !m_monitor.watching(h)) {
        if (m_playback.streamHash() != h)
            m_torrent.removeByHash(m_playback.streamHash(), false);
        m_torrent.addByHash(h, m_pathCache + QLatin1Char('/') + h, isPublished(h, id));
        m_monitor.start(h, id, episode, true);
    }
    setProperty(ObjectName::MainTab, QStringLiteral("m_currentIndex"), 0);
}

void BackEnd::last()
{
    QSettings settings;
    const QString hash = settings.value(QStringLiteral("lastHash")).toString().toLower();
    if (hash == m_monitor.hash || hash.size() != 40)
        return;
    m_torrent.addByHash(hash, m_pathCache + QLatin1Char('/') + hash,
                        isPublished(hash, settings.value(QStringLiteral("lastProgram")).toString()));
    m_monitor.start(hash, settings.value(QStringLiteral("lastProgram")).toString(),
                    settings.value(QStringLiteral("lastEpisode")).toString(), false);
}

void BackEnd::eject()
{
    m_monitor.stop();
    callMethod(ObjectName::PageTv, QStringLiteral("eject"));
    QSettings settings;
    for (const char* key : {"lastProgram", "lastEpisode", "lastFileName", "lastHash"})
        settings.setValue(QLatin1String(key), QString());
    setProperty(ObjectName::PageProgram, QStringLiteral("m_id"), QString());
    setProperty(ObjectName::Player, QStringLiteral("m_id"), QString());
    setProperty(ObjectName::Position, QStringLiteral("m_value"), 0);
    setProperty(ObjectName::Position, QStringLiteral("m_value2"), 0);
    setProperty(ObjectName::Position, QStringLiteral("m_ranges"), QVariantList());
}

void BackEnd::deleteCache(const QString& hash)
{
    if (m_torrent.contains(hash)) {
        m_torrent.removeByHash(hash, true);
        m_cache.removeByHash(hash, false);
    } else {
        m_cache.removeByHash(hash, true);
    }
    m_playLog.forget(hash);
}

// ---- page feeds ------------------------------------------------------------------------------

QJsonObject BackEnd::program(const QString& id)
{
    // Programme files exist only under safe ids; any other id names no programme, and is never
    // made into a path.
    if (!BannerFetcher::safeId(id)) {
        if (!id.isEmpty())
            qDebug() << "REFUSED: programme id" << id;
        return QJsonObject();
    }
    // While the files of a new catalogue are being written the record is the catalogue's own
    // (the last entry of that id, as the last write wins): waiting for thousands of files would
    // freeze the window.
    if (m_programFiles.writing()) {
        for (int i = int(m_programs.size()) - 1; i >= 0; --i) {
            const QJsonObject p = m_programs.at(i).toObject();
            if (p.value(QStringLiteral("id")).toString() == id)
                return p;
        }
    }
    m_programFiles.wait();
    return loadJson(m_pathProgram + QLatin1Char('/') + id);
}

bool BackEnd::isPublished(const QString& hash, const QString& id) const
{
    const QString h = hash.toLower();
    if (!isHash(h))
        return false;
    if (h == m_torrent.programHash || h == m_torrent.upgradeHash)
        return true;
    // Episode entries read "quality|hash|...".
    for (const QJsonValue& value : m_programs) {
        const QJsonObject p = value.toObject();
        if (!id.isEmpty() && p.value(QStringLiteral("id")).toString() != id)
            continue;
        const QJsonObject dates = p.value(QStringLiteral("hash")).toObject();
        for (auto date = dates.begin(); date != dates.end(); ++date) {
            for (const QJsonValue& entry : date.value().toArray()) {
                if (entry.toString().section(QLatin1Char('|'), 1, 1).compare(h, Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
    }
    return false;
}

QByteArrayList BackEnd::rows()
{
    // Equal arrays share their data, so a catalogue still in hand compares at once.
    const QDate today = QDate::currentDate();
    if (m_rows.isEmpty() || m_rowsOf != m_programs || m_rowsDay != today) {
        m_rows = ProgramFiles::rows(m_programs, today);
        m_rowsOf = m_programs;
        m_rowsDay = today;
    }
    return m_rows;
}

void BackEnd::feedBrowse(const QByteArrayList& parts, int i)
{
    if (i < parts.size()) {
        callMethod(ObjectName::PageBrowse, QStringLiteral("addPart"), QString::fromUtf8(parts.at(i)), i == 0);
        QTimer::singleShot(1, this, [this, parts, i] { feedBrowse(parts, i + 1); });
        return;
    }
    callMethod(ObjectName::PageBrowse, QStringLiteral("showParts"));
    // Listing them took a turn of its own: the lines behind go on in the next one.
    QTimer::singleShot(1, this, &BackEnd::next);
}

void BackEnd::updateCache()
{
    m_cache.updateCacheFiles();
    m_cache.checkCache();
    QString text = QStringLiteral("[");
    for (const QFileInfo& file : qAsConst(m_cache.files)) {
        const QString suffix = file.suffix().toLower();
        if (suffix != QLatin1String("mp4") && suffix != QLatin1String("mkv") && suffix != QLatin1String("avi"))
            continue;
        // A file still downloading has its full length on disk already (sparse): the page says
        // it is being received (size -1) until its torrent is complete.
        const QString hash = findHashFromPath(file.path(), m_pathCache);
        const bool receiving = m_torrent.contains(hash) && !m_torrent.isComplete(hash);
        text += QStringLiteral("{\"filePath\":") + jsonString(file.filePath())
                + QStringLiteral(",\"fileName\":") + jsonString(file.fileName())
                + QStringLiteral(",\"hash\":") + jsonString(hash)
                + QStringLiteral(",\"size\":") + QString::number(receiving ? -1 : file.size())
                + QStringLiteral("},");
    }
    if (text.size() > 1)
        text.chop(1);
    text += QLatin1Char(']');
    callMethod(ObjectName::PageCache, QStringLiteral("update"), text);
}

void BackEnd::updateFileDialog(const QString& folder)
{
    QString text = QStringLiteral("[");
    if (folder == QLatin1String("V")) {
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
            if (!volume.isValid() || !volume.isReady() || volume.isReadOnly())
                continue;
            text += QStringLiteral("{\"filePath\":") + jsonString(volume.name())
                    + QStringLiteral(",\"fileName\":") + jsonString(volume.displayName())
                    + QStringLiteral(",\"type\":\"V\"},");
        }
    } else {
        QList<QFileInfo> entries;
        QDirIterator it(folder, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            entries << it.fileInfo();
        }
        // Folders first, then files; by name in UTF-16 order within each kind.
        std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
            if (a.isDir() != b.isDir())
                return a.isDir();
            return a.fileName() < b.fileName();
        });
        for (const QFileInfo& e : qAsConst(entries)) {
            text += QStringLiteral("{\"filePath\":") + jsonString(e.filePath())
                    + QStringLiteral(",\"fileName\":") + jsonString(e.fileName())
                    + QStringLiteral(",\"writable\":")
                    + (e.isWritable() ? QStringLiteral("true") : QStringLiteral("false"))
                    + QStringLiteral(",\"type\":\"") + (e.isDir() ? QLatin1Char('D') : QLatin1Char('F'))
                    + QStringLiteral("\"},");
        }
    }
    if (text.size() > 1)
        text.chop(1);
    text += QLatin1Char(']');
    callMethod(ObjectName::FileDialog, QStringLiteral("update"), text);
    if (folder == QLatin1String("V")) {
        // The browser's setPath takes two arguments; a one-argument call would not reach it.
        callMethod(ObjectName::FileDialog, QStringLiteral("setPath"), QString(),
                   QStringLiteral("0"));
    } else {
        const QFileInfo info(folder);
        callMethod(ObjectName::FileDialog, QStringLiteral("setPath"), folder,
                   info.isDir() && info.isWritable() ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

