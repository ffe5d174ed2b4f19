// zebo-bench-catalogue: how a catalogue of many programmes loads. For each size it generates a
// synthetic catalogue (50 dated episodes with synopses and hashes per programme, a banner each),
// publishes it on loopback with banners answered late, and starts ZEBO twice on one fresh
// profile, each start in a process of its own. One line per start:
//
//   CATALOGUE 5000 start=1 list=0.41 rss=212 stall=0.09 writes=5000 banners=5000 order=12 genre=9
//             initial=15 held=60 wheel=45 idle-history=0.4 idle-prompt=0.3
//
// list: seconds from the catalogue file being complete to the first frame with the full list and
// without the start-up overlay; rss: peak
// MiB of the process; stall: the longest time in seconds the window's event loop was blocked
// from the catalogue's request until the last banner landed; writes: programme files written; banners: banners
// downloaded. Then, on the shown list: order and genre: milliseconds from picking 가나다순 or
// 시청률순 (a genre) until the frame showing it is drawn, the slower of two; initial: the same for
// the first consonant of the initials search; held and wheel: rows a second down 업데이트순 while
// ↓ is held (25 repeats a second) and while the wheel turns ten notches a second, three seconds
// each from the top; idle-history and idle-prompt: the process's share of
// one core (%) over five still seconds on the history page with 1,000 records, and with a notice
// open (each from when the window has stopped drawing). Before each CATALOGUE line, the four
// threads that ran most in those seconds (% of a core each, from the kernel's own accounting) and
// the torrents the session held.
//
//   build/zebo-bench-catalogue [--sizes 100,1000,5000] [--banner-delay 50] [--work DIR]
#include "Publisher.h"
#include "SampleContent.h"
#include "backend/BackEnd.h"
#include "storage/FileUtil.h"
#include "backend/BrowseList.h"
#include "stream/player/MpvPlayer.h"
#include "stream/episode/NowPlaying.h"
#include "stream/torrent/TorrentHandles.h"

#include <QAbstractItemModel>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <clocale>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <functional>

namespace {

// Runs the event loop until condition holds or ms have passed, looking every 100 ms.
bool waitUntil(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() >= ms)
            return false;
        QEventLoop pause;
        QTimer::singleShot(100, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return true;
}

QElapsedTimer clock0;
qint64 catalogueAt = -1; // ms: the later of the catalogue request and its torrent finishing
bool overlayGone = false; // the start-up overlay that covers the list has been taken away

bool trace = false; // ZEBO_BENCH_TRACE set: every log line with its time, on stderr

void handler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (trace)
        std::fprintf(stderr, "%7lld %s\n", clock0.elapsed(), qPrintable(message.left(100)));
    if (message.startsWith(QLatin1String("COMMAND : get|program|"))
        || message.startsWith(QLatin1String("TORRENT_FINISHED_ALERT")))
        catalogueAt = clock0.elapsed();
    if (message.startsWith(QLatin1String("COMMAND : busy|stop")))
        overlayGone = true;
}

int peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return int(line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024);
    return 0;
}

// How long each thread of this process has run, in nanoseconds, by "name/tid".
QMap<QString, qint64> threadRunNs()
{
    QMap<QString, qint64> run;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        run.insert(QString::fromUtf8(comm.readAll().trimmed()) + QLatin1Char('/') + tid,
                   stat.readAll().split(' ').value(0).toLongLong());
    }
    return run;
}

// One start of ZEBO on the profile the environment names; prints its CATALOGUE line.
int child(QGuiApplication& app, int size, int start, const QString& server, int port)
{
    clock0.start();
    trace = qEnvironmentVariableIsSet("ZEBO_BENCH_TRACE");
    qInstallMessageHandler(handler);
    const QDateTime began = QDateTime::currentDateTime().addSecs(-1);
    QSettings settings;
    settings.setValue(QStringLiteral("deployment/dataServer"), server);
    settings.setValue(QStringLiteral("deployment/dhtRouters"), QString());
    settings.setValue(QStringLiteral("deployment/listenInterfaces"), QStringLiteral("127.0.0.1:%1").arg(port));
    for (const char* key : {"deployment/upnp", "deployment/natpmp", "deployment/lsd"})
        settings.setValue(QLatin1String(key), false);
    settings.setValue(QStringLiteral("showHelp"), QStringLiteral("0"));
    settings.setValue(QStringLiteral("lastPage"), 2); // the browse page
    settings.setValue(QStringLiteral("cacheLocation"), QDir::homePath() + QStringLiteral("/movies"));
    settings.sync();

    MpvPlayer::registerType();

    NowPlaying::registerType();

    BrowseList::registerType();
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/_qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    BackEnd backEnd(&engine);
    QObject* list = backEnd.find(QStringLiteral("_PAGE_BROWSE_"))->property("m_list").value<QObject*>();
    auto* rows = list->property("model").value<QAbstractItemModel*>();

    qint64 listAt = -1;
    bool filled = false;
    const auto check = [&] { filled = filled || rows->rowCount() == size; };
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, check);
    // The browse list's model is reset with each list it shows rather than grown.
    QObject::connect(rows, &QAbstractItemModel::modelReset, check);
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (filled && overlayGone && listAt < 0)
            listAt = clock0.elapsed();
    });

    // The event loop's longest gap from the catalogue's arrival on: a blocked loop is a frozen
    // window.
    qint64 last = clock0.elapsed();
    qint64 stall = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock0.elapsed();
        // Only what the loop was blocked for once the catalogue was asked for counts: a gap that
        // began before (the first frame, the script) is cut at that moment.
        const qint64 blocked = catalogueAt >= 0 ? now - qMax(last, catalogueAt) : 0;
        stall = qMax(stall, blocked);
        if (trace && blocked > 50)
            std::fprintf(stderr, "%7lld STALL %lld ms\n", now, blocked);
        last = now;
    });
    probe.start(5);

    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        // The server's catalogue comes beside the queue, after the saved one may have been shown.
        if (listAt >= 0 && backEnd.m_queue.lines().isEmpty() && backEnd.m_scripts.settled()
            && backEnd.m_store.banners().pending() == 0)
            app.quit();
    });
    done.start(200);
    QTimer::singleShot(600000, &app, &QCoreApplication::quit);
    app.exec();
    done.stop();
    probe.stop();

    // What the user does next on the shown list, each timed from the change until the frame
    // that shows it has been drawn: the window's thread is held all that while.
    QObject* browse = backEnd.find(QStringLiteral("_PAGE_BROWSE_"));
    QObject* tab = browse->property("m_tab").value<QObject*>();
    const auto untilDrawn = [&](const std::function<void()>& change) {
        QElapsedTimer t;
        t.start();
        change();
        QEventLoop drawn;
        QObject::connect(window, &QQuickWindow::frameSwapped, &drawn, &QEventLoop::quit);
        QTimer::singleShot(5000, &drawn, &QEventLoop::quit);
        window->requestUpdate();
        drawn.exec();
        return t.elapsed();
    };
    const auto pick = [&](int index) { return untilDrawn([&] { tab->setProperty("currentIndex", index); }); };
    const qint64 order = qMax(pick(2), pick(1));
    const qint64 genre = qMax(pick(3), pick(4));
    pick(11);
    const qint64 initial = untilDrawn([&] {
        QMetaObject::invokeMethod(browse, "filter", Q_ARG(QVariant, QVariant(QStringList{QStringLiteral("ㅂ")})));
    });
    pick(0);

    // Crossing the long list: rows a second while ↓ is held (the key repeating 25 times a second)
    // and while the wheel turns ten notches a second, each for three seconds from the top.
    auto* view = qobject_cast<QQuickItem*>(list);
    QObject* root = window;
    const auto rowHeight = [view] {
        auto* row = view->property("currentItem").value<QQuickItem*>();
        return row && row->height() > 0 ? row->height() : 1.0;
    };
    const auto atIntervals = [](int ms, int times, const std::function<void()>& step) {
        for (int i = 0; i < times; ++i) {
            step();
            QEventLoop gap;
            QTimer::singleShot(ms, &gap, &QEventLoop::quit);
            gap.exec();
        }
    };
    QMetaObject::invokeMethod(root, "arrow", Q_ARG(QVariant, 4)); // the first arrow shows the cursor
    atIntervals(40, 75, [&] { QMetaObject::invokeMethod(root, "arrow", Q_ARG(QVariant, 4)); });
    const double held = view->property("currentIndex").toInt() / 3.0;
    root->setProperty("m_at", false);
    pick(0);
    const QPointF centre = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
    atIntervals(100, 30, [&] {
        QWheelEvent wheel(centre, window->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &wheel);
    });
    const double wheeled = view->property("contentY").toDouble() / rowHeight() / 3.0;
    waitUntil([&] { return !view->property("moving").toBool(); }, 10000);
    pick(0);

    // Idle means the start's own work is over too: the pass over the programme files (a low-priority
    // thread that compares every file with the catalogue, writing what changed) would otherwise fall
    // into the still seconds of a second start and count as the page's.
    waitUntil([&] { return !backEnd.m_store.programFiles().writing(); }, 120000);

    // The process's share of a core while the window sits still: from the moment it has drawn
    // nothing for a second and a half after the change (a prompt draws the eye with a few pulses
    // first, which are not its idle cost), at most 15 s on.
    const auto idle = [&](const char* label, const std::function<void()>& change) {
        change();
        QElapsedTimer sinceFrame;
        sinceFrame.start();
        const QMetaObject::Connection drawn = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { sinceFrame.restart(); });
        waitUntil([&] { return sinceFrame.elapsed() >= 1500; }, 15000);
        QObject::disconnect(drawn);
        const auto cpu = [] {
            timespec t{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
        };
        const double before = cpu();
        const QMap<QString, qint64> threadsBefore = threadRunNs();
        QEventLoop still;
        QTimer::singleShot(5000, &still, &QEventLoop::quit);
        still.exec();
        const double share = (cpu() - before) / 5000.0 * 100.0;
        // Which threads the share went to (a sampling profiler charges a thread that only wakes
        // from its poll as if it had worked): the busiest four, in % of a core.
        QVector<QPair<qint64, QString>> spent;
        const QMap<QString, qint64> threadsAfter = threadRunNs();
        for (auto it = threadsAfter.cbegin(); it != threadsAfter.cend(); ++it)
            spent.append({it.value() - threadsBefore.value(it.key(), it.value()), it.key()});
        std::sort(spent.begin(), spent.end(), std::greater<>());
        QStringList top;
        for (int i = 0; i < qMin(4, spent.size()); ++i)
            top << QStringLiteral("%1 %2").arg(spent.at(i).second).arg(spent.at(i).first / 5e9 * 100.0, 0, 'f', 2);
        std::printf("  %s by thread: %s (torrents in the session: %d)\n", label, qPrintable(top.join(QStringLiteral(", "))),
                    int(TorrentHandles::session(backEnd.m_torrent)->get_torrents().size()));
        return share;
    };
    const double idleHistory = idle("idle-history", [&] {
        for (int i = 0; i < 1000; ++i)
            backEnd.m_playLog.m_entries.append({QStringLiteral("s%1").arg(i, 5, 10, QLatin1Char('0')), QString::number(i % 50 + 1),
                                                QString(40, QLatin1Char('a')), QStringLiteral("2026-12-13"),
                                                QStringLiteral("18:00:00"), QStringLiteral("0"), QStringLiteral("/x"),
                                                QStringLiteral("프로그램")});
        backEnd.command(QStringLiteral("update|history|") + backEnd.m_playLog.toString());
        backEnd.setProperty(QStringLiteral("_MAIN_TAB_"), QStringLiteral("m_currentIndex"), 4);
    });
    const double idlePrompt = idle("idle-prompt", [&] {
        for (const char* line : {"busy|setTextA|_NoFile_", "busy|setTextB|x", "busy|setImage|search.svg", "busy|start|message"})
            backEnd.command(QLatin1String(line));
    });

    backEnd.m_store.programFiles().wait();
    int writes = 0;
    QList<QFileInfo> files;
    listFiles(backEnd.m_pathProgram, files);
    for (const QFileInfo& f : qAsConst(files))
        if (f.path() == backEnd.m_pathProgram && f.fileName() != QLatin1String("p.data") && f.lastModified() >= began)
            ++writes;
    std::printf("CATALOGUE %d start=%d list=%.2f rss=%d stall=%.3f writes=%d banners=%d order=%lld genre=%lld "
                "initial=%lld held=%.0f wheel=%.0f idle-history=%.1f idle-prompt=%.1f\n",
                size, start, listAt < 0 ? -1.0 : (listAt - catalogueAt) / 1000.0, peakMiB(), stall / 1000.0, writes,
                backEnd.m_store.banners().landedCount(), order, genre, initial, held, wheeled, idleHistory, idlePrompt);
    std::fflush(stdout);
    qInstallMessageHandler(nullptr);
    return listAt < 0 ? 1 : 0;
}

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setOrganizationName(QStringLiteral("NORL"));
    QCoreApplication::setApplicationName(QStringLiteral("ZEBO"));
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    Q_INIT_RESOURCE(qml); // outside any namespace: the macro declares the initialiser where it stands

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption sizesOption(QStringLiteral("sizes"), QStringLiteral("Catalogue sizes."), QStringLiteral("LIST"), QStringLiteral("100,1000,5000"));
    const QCommandLineOption delayOption(QStringLiteral("banner-delay"), QStringLiteral("Milliseconds before each banner is answered."), QStringLiteral("MS"), QStringLiteral("50"));
    const QCommandLineOption workOption(QStringLiteral("work"), QStringLiteral("Folder for the generated catalogues (kept between runs)."), QStringLiteral("DIR"));
    const QCommandLineOption childOption(QStringLiteral("child"), QStringLiteral("Internal: one start."), QStringLiteral("SIZE,START,SERVER,PORT"));
    parser.addOptions({sizesOption, delayOption, workOption, childOption});
    parser.process(app);

    if (parser.isSet(childOption)) {
        const QStringList f = parser.value(childOption).split(QLatin1Char(','));
        return child(app, f.value(0).toInt(), f.value(1).toInt(), f.value(2), f.value(3).toInt());
    }

    trace = qEnvironmentVariableIsSet("ZEBO_BENCH_TRACE");
    QTemporaryDir temporary;
    const QString work = parser.isSet(workOption) ? parser.value(workOption) : temporary.path();
    int failures = 0;
    for (const QString& text : parser.value(sizesOption).split(QLatin1Char(','))) {
        const int size = text.toInt();
        const QString content = work + QStringLiteral("/content-") + QString::number(size);
        if (!QFileInfo::exists(content + QStringLiteral("/catalogue.json"))) {
            std::fprintf(stderr, "generating %d programmes...\n", size);
            if (!SampleContent::generateSynthetic(content, size))
                return 1;
        }
        Publisher::Options options;
        options.contentDir = content;
        options.port = 0;
        options.bannerDelayMs = parser.value(delayOption).toInt();
        Publisher publisher(options);
        if (!publisher.start()) {
            std::fprintf(stderr, "publisher: %s\n", qPrintable(publisher.error()));
            return 1;
        }
        QTemporaryDir profile;
        const int port = freePort();
        for (int start = 1; start <= 2; ++start) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HOME"), profile.path());
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.path() + QStringLiteral("/config"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), profile.path() + QStringLiteral("/data"));
            env.insert(QStringLiteral("XDG_CACHE_HOME"), profile.path() + QStringLiteral("/cache"));
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(trace ? QProcess::ForwardedChannels : QProcess::ForwardedOutputChannel);
            QEventLoop loop;
            QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                             &QEventLoop::quit);
            // The publisher's seeder offers the catalogue to the start's listen port until it
            // has it.
            QTimer offer;
            QObject::connect(&offer, &QTimer::timeout, [&] { publisher.seeder().connectTo(port); });
            offer.start(300);
            process.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--child"),
                           QStringLiteral("%1,%2,%3,%4").arg(size).arg(start).arg(publisher.base()).arg(port)});
            loop.exec();
            failures += process.exitCode() != 0 ? 1 : 0;
        }
    }
    return failures == 0 ? 0 : 1;
}
