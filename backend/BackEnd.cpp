/*
 * Runs the program's text commands, lines of fields separated by '|' that come from the window,
 * from main.cpp and from this class itself. The queue hands a line to execute(), which rejoins
 * split paths, finds the verb in verbs() and calls its handler. A handler that returns true holds
 * the queue until CommandQueue::next() is called; false lets the next line run. Handlers check the
 * fields, then pass the work to the member in charge or to a QML object. The constructor sets up
 * folders, settings and connections in an order its later steps rely on; the destructor saves the
 * position being watched.
 */
#include "backend/BackEnd.h"

#include "bridge/ObjectNames.h"
#include "deployment/Deployment.h"
#include "storage/FileUtil.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QUrl>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <sys/stat.h>

QString BackEnd::m_pathData;

// Needs an engine that has already loaded its QML, since the window's signals are connected to its
// first root object; main.cpp loads it first. The organisation and application names must be set
// too, as QSettings and the data folder are derived from them. With a null engine the body stops
// at once: no folders, no connections and no start-up lines.
BackEnd::BackEnd(QQmlApplicationEngine* engine)
    : m_engine(engine)
    , m_bridge(engine)
    , m_queue([this](const QString& line) { return execute(line); })
    , m_dataFolder(m_paths)
    , m_torrent(m_paths)
    , m_store(m_torrent, m_bridge, m_paths)
    , m_playback(m_torrent, m_bridge, m_queue, m_paths)
    , m_playLog(m_paths)
    , m_search(m_bridge, m_queue, m_paths, m_store, m_playLog, m_playback)
    , m_monitor(m_torrent, m_playback, m_cache, m_playLog, m_bridge, m_queue, m_paths, m_store)
    , m_cache(m_paths, m_bridge, m_playback)
    , m_remote(&m_bridge)
    , m_opener(m_bridge, m_queue, m_paths, m_torrent, m_search, m_playback)
    , m_upgrade(QString::fromLatin1(kVersion), m_torrent, m_bridge, m_queue, m_paths)
    , m_scripts(m_queue, m_store, m_upgrade, m_playLog, m_bridge)
    , m_feeds(m_store, m_cache, m_torrent, m_queue, m_bridge, m_paths)
    , m_episodes(m_torrent, m_playback, m_monitor, m_playLog, m_cache, m_store, m_bridge, m_queue, m_paths)
{
    if (!engine)
        return;

    const QList<QObject*> roots = engine->rootObjects();
    if (!roots.isEmpty()) {
        // Connected by name because these signals are declared in QML, so there is no C++ member
        // to point to. A signal renamed there fails only at run time, with a warning.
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
    // The umask shapes only what is made later, so a folder or settings file that already exists
    // is changed here. The folder also needs the execute bit to be entered: it ends as 0700, the
    // settings file as 0600.
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile::setPermissions(m_pathData, owner | QFileDevice::ExeOwner);
    QFile::setPermissions(settings.fileName(), owner);

    // Cleared before the loop below makes it again, so each start begins with an empty folder; in
    // the other order it would be missing.
    removeDir(m_pathGoogle);
    QDir data(m_pathData);
    for (const char* sub : {"program", "program/banner", "search", "search/google", "history",
                            "resume", "download"})
        data.mkpath(QLatin1String(sub));

    // A data folder that cannot be written is said at once and for as long as it lasts; the
    // start-up goes on with what can be read, and what waited in memory (the play log) is
    // written as soon as the folder takes it again.
    connect(&m_dataFolder, &DataFolder::changed, this, [this](bool writable) {
        // An empty text tells the window that the problem is over.
        setProperty(ObjectName::Main, QStringLiteral("m_dataFolderProblem"),
                    writable ? QString() : m_dataFolder.blocked());
        if (!writable)
            return;
        // The folders could not be made while the data folder refused writes, so they are made
        // again before anything is saved into them.
        QDir data(m_pathData);
        for (const char* sub : {"program", "program/banner", "search", "search/google", "history", "resume", "download"})
            data.mkpath(QLatin1String(sub));
        m_playLog.flush();
        m_store.saveFiles();
    });
    // Checked only once the connection stands, so a change found by this first check reaches the
    // window.
    m_dataFolder.check();

    const int cacheSize = settings.value(QStringLiteral("cacheSize")).toInt();
    // A missing setting reads as 0, so both an absent and a stored 0 give the default of 50.
    m_cache.setSize(cacheSize == 0 ? 50 : cacheSize);

    QString location = settings.value(QStringLiteral("cacheLocation")).toString();
    if (location.isEmpty())
        location = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // Sent as a command so that the start-up and a later change by the user take the same path
    // through setCacheLocation().
    command(QStringLiteral("set|cache|location|") + location);

    m_playLog.open();

    m_torrent.initialize();

    m_remote.setChannel(settings.value(QStringLiteral("remoteChannel")).toInt());

    // The bar at the end of "busy|setTextB|" matters: it makes a third, empty field, which clears
    // the text. Without it the line has two fields and busy() ignores it.
    for (const char* line : {"keepalive|on", "busy|setTextA|_Initializing_", "busy|setTextB|",
                             "busy|setImage|settings.svg", "busy|start|wait", "get|command|init"})
        command(QLatin1String(line));

    connect(&m_torrent, &Torrent::finished, this, [this](const QString& hash) {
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
    // The engine's quit signal ends the event loop, so main.cpp goes on to delete this object and
    // the destructor's last save still happens.
    connect(&m_upgrade, &Upgrade::quitRequested, this, [this] {
        if (m_engine)
            emit m_engine->quit();
    });
}

BackEnd::~BackEnd()
{
    // The position being watched goes in with the last save, whether the program was quit, sent
    // a signal (a logout) or closed with the window.
    if (QObject* bar = find(ObjectName::Player)) {
        const QString hash = bar->property("m_hash").toString();
        const QObject* player = bar->property("m_player").value<QObject*>();
        // Calls logSeek() directly, as the log|seek line would, because main.cpp deletes this
        // object after the event loop has ended. The flush comes afterwards so that this position
        // is part of it. The engine must still exist here, since the values are read from the
        // window's player.
        if (!hash.isEmpty() && player && player->property("playbackState").toInt() != 0)
            m_episodes.logSeek(hash, QString::number(player->property("position").toInt()),
                               QString::number(player->property("duration").toLongLong()));
    }
    m_playLog.flush();
}

// ---- routing ---------------------------------------------------------------------------------

const QHash<QString, BackEnd::Handler>& BackEnd::verbs()
{
    // Built once, at the first call. A new command needs an entry here and a handler of the same
    // signature; the keys are the words used in the lines and may differ from the method's name,
    // as "que" and "delete" do.
    static const QHash<QString, Handler> table{
        {QStringLiteral("busy"), &BackEnd::busy},         {QStringLiteral("wait"), &BackEnd::wait},
        {QStringLiteral("cursor"), &BackEnd::cursor},     {QStringLiteral("play"), &BackEnd::play},
        {QStringLiteral("subtitle"), &BackEnd::subtitle}, {QStringLiteral("stop"), &BackEnd::stop},
        {QStringLiteral("monitor"), &BackEnd::monitor},   {QStringLiteral("eject"), &BackEnd::eject},
        {QStringLiteral("last"), &BackEnd::last},         {QStringLiteral("que"), &BackEnd::queue},
        {QStringLiteral("log"), &BackEnd::log},           {QStringLiteral("delete"), &BackEnd::remove},
        {QStringLiteral("remote"), &BackEnd::remote},     {QStringLiteral("keepalive"), &BackEnd::keepAlive},
        {QStringLiteral("set"), &BackEnd::set},           {QStringLiteral("get"), &BackEnd::get},
        {QStringLiteral("download"), &BackEnd::download}, {QStringLiteral("upgrade"), &BackEnd::upgrade},
        {QStringLiteral("update"), &BackEnd::update},     {QStringLiteral("search"), &BackEnd::search},
        {QStringLiteral("torrent"), &BackEnd::torrent},   {QStringLiteral("open"), &BackEnd::open},
        {QStringLiteral("help"), &BackEnd::help},         {QStringLiteral("quit"), &BackEnd::quit},
        {QStringLiteral("file"), &BackEnd::file},         {QStringLiteral("pairing"), &BackEnd::pairing},
    };
    return table;
}

// Runs one line for the queue and returns whether the queue must wait. The handlers compare exact
// field counts, so the paths have to be rejoined before the lookup.
bool BackEnd::execute(const QString& line)
{
    QStringList f = line.split(QLatin1Char('|'));
    const QString verb = f.at(0);
    // A path may itself hold '|': in the lines that carry one, it is the field whose place
    // leaves the fixed fields around it, so the pieces it was split into are joined again.
    const auto joinPath = [&f](int first, int fieldsAfter) {
        // Example: play|/a|b.mkv|H|I|E|0 splits into 7 fields, so last is 7 - 1 - 4 = 2. Fields 1
        // and 2 become "/a|b.mkv" and field 2 is erased, which leaves the 6 fields play() expects.
        // A path without a bar gives last == first and nothing changes.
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

    // Download lines and setTextB texts are kept out of the log; other lines are cut to 80
    // characters.
    if (verb != QLatin1String("download") && !(f.size() > 2 && f.at(1) == QLatin1String("setTextB")))
        qDebug().noquote() << "COMMAND :" << line.left(80);
    // Emitted before the handler runs, and for unknown verbs as well.
    emit lineRan(line);

    const Handler handler = verbs().value(verb);
    // An unknown verb gives a null handler and so false: the line is dropped and the queue goes
    // on.
    return handler && (this->*handler)(f);
}

// Lines that put a hash into a path: anything but 40 hexadecimal digits is refused.
static bool refuseUnlessHash(const QString& s)
{
    if (isHash(s))
        return false;
    qDebug() << "REFUSED: not a hash";
    // True means refused, so callers go on only when this returns false.
    return true;
}

bool BackEnd::busy(const QStringList& f)
{
    // These methods take exactly one value. A text that holds a '|' makes a fourth field, and the
    // line is then ignored.
    static const QStringList oneArg{QStringLiteral("start"), QStringLiteral("setTextA"), QStringLiteral("setTextB"),
                                    QStringLiteral("setImage"), QStringLiteral("setActionOk")};
    const int n = f.size();
    if (n == 2 && (f.at(1) == QLatin1String("stop") || f.at(1) == QLatin1String("clearList")))
        callMethod(ObjectName::Busy, f.at(1));
    else if (n == 3 && oneArg.contains(f.at(1)))
        callMethod(ObjectName::Busy, f.at(1), f.at(2));
    else if (n >= 3 && f.at(1) == QLatin1String("setActionCancel"))
        callMethod(ObjectName::Busy, f.at(1), f.at(2));
    return false;
}

bool BackEnd::wait(const QStringList& f)
{
    // wait|500 resumes the queue after half a second. A value that is not a number reads as 0 and
    // resumes it at the next turn of the event loop.
    if (f.size() == 2)
        QTimer::singleShot(f.at(1).toInt(), &m_queue, &CommandQueue::next);
    // Any other form waits for removeWait() or for whoever calls next().
    return true;
}

bool BackEnd::cursor(const QStringList& f)
{
    if (f.size() != 2)
        return false;
    // Qt stacks override cursors, so hide adds one only when none is set. However often hide is
    // repeated, a single show brings the pointer back.
    if (f.at(1) == QLatin1String("show")) {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    } else if (f.at(1) == QLatin1String("hide")) {
        if (!QGuiApplication::overrideCursor())
            QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    }
    return false;
}

bool BackEnd::play(const QStringList& f)
{
    if (f.size() == 6)
        m_episodes.play(f.at(1), f.at(2), f.at(3), f.at(4), f.at(5));
    return false;
}

bool BackEnd::subtitle(const QStringList& f)
{
    if (f.size() == 2)
        callMethod(ObjectName::Player, QStringLiteral("addSubtitleFile"), f.at(1));
    return false;
}

bool BackEnd::stop(const QStringList& f)
{
    if (f.size() == 1)
        callMethod(ObjectName::Player, QStringLiteral("stopVideo"));
    return false;
}

bool BackEnd::monitor(const QStringList& f)
{
    // The form is monitor|hash|id|episode|flag, and only a flag of exactly "1" counts as true.
    if (f.size() == 5) {
        Episode episode;
        episode.hash = f.at(1);
        episode.id = f.at(2);
        episode.episode = f.at(3);
        m_playback.watch(episode, f.at(4) == QLatin1String("1"));
    }
    return false;
}

bool BackEnd::file(const QStringList& f)
{
    if (f.size() == 2)
        m_monitor.switchFile(f.at(1).toInt());
    return false;
}

bool BackEnd::eject(const QStringList& f)
{
    if (f.size() == 1)
        m_episodes.eject();
    return false;
}

bool BackEnd::last(const QStringList& f)
{
    if (f.size() == 1)
        m_episodes.last();
    return false;
}

bool BackEnd::queue(const QStringList& f)
{
    // The form is que|hash|id; further fields are ignored.
    if (f.size() >= 3 && !refuseUnlessHash(f.at(1)))
        m_episodes.queue(f.at(1), f.at(2));
    return false;
}

bool BackEnd::log(const QStringList& f)
{
    // log|seek|hash|ms, with the episode's length after it when the player knows it.
    if ((f.size() == 4 || f.size() == 5) && f.at(1) == QLatin1String("seek") && !refuseUnlessHash(f.at(2)))
        m_episodes.logSeek(f.at(2), f.at(3), f.value(4));
    return false;
}

bool BackEnd::remove(const QStringList& f)
{
    // Two forms: delete|cache|hash and delete|file|hash|name. The name comes percent-encoded, so a
    // '|' in it arrives as %7C and the line keeps its four fields; it is decoded only after the
    // split. A line that fits neither form returns before the cache page is refreshed.
    if (f.size() == 3 && f.at(1) == QLatin1String("cache") && !refuseUnlessHash(f.at(2)))
        m_episodes.remove(f.at(2));
    else if (f.size() == 4 && f.at(1) == QLatin1String("file") && !refuseUnlessHash(f.at(2)))
        m_episodes.removeFile(f.at(2), QUrl::fromPercentEncoding(f.at(3).toUtf8()));
    else
        return false;
    // The page lists what is on disk now, and what it all takes.
    command(QStringLiteral("update|cache"));
    return false;
}

bool BackEnd::remote(const QStringList& f)
{
    if (f.size() < 2)
        return false;
    // A channel line is not finished here: the new channel is set first, then the line is
    // broadcast like any other.
    if (f.size() == 3 && f.at(1) == QLatin1String("channel"))
        m_remote.setChannel(f.at(2).toInt());
    // The verb is dropped and the bars are put back, so remote|channel|5 goes out as "channel|5".
    m_remote.broadcast(f.mid(1).join(QLatin1Char('|')));
    return false;
}

bool BackEnd::pairing(const QStringList& f)
{
    // The answer to the remote control's pairing question.
    if (f.size() != 3)
        return false;
    // Text that is not an IP address gives a null address, and the answer is then ignored.
    const QHostAddress sender(f.at(2));
    if (sender.isNull())
        return false;
    if (f.at(1) == QLatin1String("allow"))
        m_remote.pair(sender);
    else if (f.at(1) == QLatin1String("refuse"))
        m_remote.refuse(sender);
    return false;
}

bool BackEnd::keepAlive(const QStringList& f)
{
    if (f.size() == 2 && (f.at(1) == QLatin1String("on") || f.at(1) == QLatin1String("off")))
        m_keepAlive.setState(f.at(1) == QLatin1String("on"));
    return false;
}

bool BackEnd::set(const QStringList& f)
{
    if (f.size() != 4 || f.at(1) != QLatin1String("cache"))
        return false;
    if (f.at(2) == QLatin1String("size")) {
        m_cache.setSize(f.at(3).toInt());
        // Saves the size read back from the cache rather than the field, so the setting matches
        // what the cache holds.
        QSettings().setValue(QStringLiteral("cacheSize"), m_cache.size());
    } else if (f.at(2) == QLatin1String("location")) {
        setCacheLocation(f.at(3));
    }
    return false;
}

// Takes the folder the user chose, not the cache itself, which is the ZEBO folder inside it: "/v/"
// gives "/v/ZEBO". The setting and the window keep the chosen folder, because the next start
// passes the setting through here again; storing the inner path would nest another ZEBO each time.
// torrent() builds its target folders from m_pathCache, so this must have run before a torrent is
// added.
void BackEnd::setCacheLocation(const QString& folder)
{
    QDir(folder).mkpath(QStringLiteral("ZEBO"));
    m_pathCache = QDir::cleanPath(folder) + QStringLiteral("/ZEBO");
    QSettings().setValue(QStringLiteral("cacheLocation"), folder);
    setProperty(ObjectName::Main, QStringLiteral("m_cacheLocation"), folder);
    command(QStringLiteral("update|cache"));
}

bool BackEnd::get(const QStringList& f)
{
    const int n = f.size();
    if (n == 3 && f.at(1) == QLatin1String("command")) {
        // Beside the queue, as the catalogue the script names: neither holds it.
        m_scripts.fetch(f.at(2));
        return false;
    }
    if (n == 3 && f.at(1) == QLatin1String("program")) {
        m_scripts.fetchCatalogue(f.at(2));
        return false;
    }
    if (n >= 2 && f.at(1) == QLatin1String("banner")) {
        // Saved and fetched before the pause, so the lines behind find this step already started.
        m_store.saveFiles();
        m_store.fetchMissingBanners();
        // A turn of the event loop before the lines behind, so that a frame comes between.
        QTimer::singleShot(1, &m_queue, &CommandQueue::next);
        return true;
    }
    return false;
}

bool BackEnd::download(const QStringList& f)
{
    // Returns true, so unlike get the lines behind wait until the queue's next() is called. A line
    // with the wrong number of fields must return false, as nothing would then resume the queue.
    if (f.size() != 4)
        return false;
    m_scripts.download(f.at(1), f.at(2), f.at(3));
    return true;
}

bool BackEnd::upgrade(const QStringList& f)
{
    if (f.size() == 1)
        m_upgrade.install();
    return false;
}

// Only browse can hold the queue, as its own result is passed on; the other forms let the next
// line run at once.
bool BackEnd::update(const QStringList& f)
{
    const int n = f.size();
    if (n == 2 && f.at(1) == QLatin1String("browse"))
        return m_feeds.browse();
    if (n == 3 && f.at(1) == QLatin1String("history"))
        callMethod(ObjectName::PageHistory, QStringLiteral("update"), f.at(2));
    else if (n == 2 && f.at(1) == QLatin1String("favorite"))
        callMethod(ObjectName::PageFavorite, QStringLiteral("update"));
    else if (n == 2 && f.at(1) == QLatin1String("cache"))
        m_feeds.cache();
    else if (n == 4 && f.at(1) == QLatin1String("program"))
        m_feeds.program(f.at(2), f.at(3));
    else if (n == 3 && f.at(1) == QLatin1String("fileDialog"))
        m_feeds.folder(f.at(2));
    return false;
}

bool BackEnd::search(const QStringList& f)
{
    const int n = f.size();
    if (n == 6 && f.at(1) == QLatin1String("start")) {
        // The fields are id, episode, date and a flag, where any number but 0 is true. The hash
        // stays empty here; only a request from the remote control brings one.
        m_search.start(f.at(2), f.at(3), f.at(4), f.at(5).toInt() != 0, QString());
    } else if (n == 3 && f.at(1) == QLatin1String("get")) {
        // The page is set first because getPage() takes no argument.
        m_search.setPage(f.at(2).toInt());
        m_search.getPage();
    } else if (n == 2 && f.at(1) == QLatin1String("cancel")) {
        // Stopping the search is not enough: a playback still pending is cancelled as well.
        m_search.stop();
        m_playback.cancelPending();
    }
    return false;
}

bool BackEnd::torrent(const QStringList& f)
{
    const int n = f.size();
    if (n == 3 && f.at(1) == QLatin1String("add"))
        m_torrent.addByHash(f.at(2), m_pathCache + QLatin1Char('/') + f.at(2), m_store.isPublished(f.at(2)));
    else if (n == 4 && f.at(1) == QLatin1String("remove"))
        m_torrent.removeByHash(f.at(2), f.at(3) == QLatin1String("1"));
    return false;
}

// main.cpp sends open|start for the argument this instance was started with, and open|link for one
// handed over by a second start. They go to different methods, as the first comes while the
// start-up is still under way.
bool BackEnd::open(const QStringList& f)
{
    if (f.size() < 3)
        return false;
    // A path or link may itself hold '|'.
    const QString argument = f.mid(2).join(QLatin1Char('|'));
    if (f.at(1) == QLatin1String("start"))
        m_opener.openAfterStartUp(argument);
    else if (f.at(1) == QLatin1String("link"))
        m_opener.open(argument);
    return false;
}

bool BackEnd::help(const QStringList&)
{
    setProperty(ObjectName::Help, QStringLiteral("visible"), true);
    return false;
}

bool BackEnd::quit(const QStringList&)
{
    // The window is hidden first so that it is gone at once, while the saving and closing that
    // follow the event loop may take longer.
    setProperty(ObjectName::Main, QStringLiteral("visible"), false);
    QCoreApplication::quit();
    return false;
}
