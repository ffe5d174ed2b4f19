// zebo-bench: how fast an episode starts and seeks while it downloads, on a loopback swarm of
// capped seeders (one, or in cell D four on their own addresses, each behind a relay that adds
// 20 ms each way). For each cell (piece size and upload cap) and each container (MP4 with its
// index first, MP4 with its index at the end, MKV) of one 180 s 720p encode it measures, from
// adding the info-hash: the "play|" line, the first rendered picture, and a seek to 50 % until a
// new picture at that position; the physical bound (the bytes the container needs before its
// first frame, rounded up to whole pieces, divided by the cap); the bytes downloaded before the
// first picture; and the memory: rss is the peak resident size (VmHWM) since the case began (the
// peak is reset before its first run, so it starts from what earlier cases left resident), rssEnd
// the resident size once its last run has been ejected. Each run watches --watch seconds (10)
// from the first picture before the seek and plays on for --play seconds (10) after it, so the
// memory figure covers a filled read-ahead; meanwhile the TV page is sampled every 50 ms, and
// falsewait is the share of samples with the position moving in which the waiting display was
// up; gone is how long that display stayed once the picture moved again after the seek. Needs a display with OpenGL (run it under
// xvfb-run).
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/zebo-bench [--runs 3] [--cells A,B,C,D] [--media DIR]
//                                                            [--watch SECONDS] [--play SECONDS] [--probe-alive]
//                                                            [--discovery tracker|peer]
//
// ZEBO learns the seeder's address from a tracker on loopback, as it would from a tracker or the
// DHT on the internet (both make the library dial at once); "peer" hands the address to the
// torrent directly instead, which the library dials only on its next once-a-second round.
//
// Besides the table it prints one line per cell and container for scripts:
//   CELL A mp4-end picture=0.91 bound=0.62 seek50=1.20 rss=287 ...
//
// The seeder runs in a child process (this binary with --seed), so the memory figures are
// ZEBO's alone: back end, window and player.
#include "DelayProxy.h"
#include "HttpServer.h"
#include "MediaFixture.h"
#include "Seeder.h"
#include "app/MemoryTuning.h"
#include "backend/BackEnd.h"
#include "backend/BrowseList.h"
#include "stream/player/MpvPlayer.h"
#include "stream/episode/NowPlaying.h"
#include "stream/player/Probe.h"
#include "stream/torrent/TorrentHandles.h"

#include <QCommandLineParser>
#include <QDir>
#include <QtEndian>
#include <QProcess>
#include <QSet>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <libtorrent/torrent_status.hpp>

#include <algorithm>
#include <memory>
#include <vector>
#include <clocale>
#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

namespace {

QStringList commands;
bool verbose = false;
QElapsedTimer sinceStart;

void handler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("COMMAND : play|")))
        commands << message;
    if (verbose)
        std::fprintf(stderr, "%8.3f %s\n", sinceStart.elapsed() / 1000.0, qPrintable(message));
}

struct Cell
{
    QString name;
    int pieceKiB;
    // Per seeder.
    double capMiB;
    int seeders = 1;
    // Added to every chunk in each direction by a relay in front of each seeder.
    int delayMs = 0;
};

struct Figures
{
    QList<double> play, picture, seek, bytes, gone;
    // Samples of the playing picture: how many found the position moved since the one before,
    // and how many of those found the waiting display up as well.
    int advancing = 0;
    int falseWait = 0;
};

// Samples the TV page every 50 ms while it runs: a waiting display up while the position moves
// is a false wait (the picture goes on, the user is told it stands).
class WaitMeter
{
public:
    WaitMeter(QObject* page, QObject* video, Figures& figures)
        : m_page(page)
        , m_video(video)
        , m_figures(figures)
    {
        m_last = m_video->property("position").toInt();
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start();
    }

private:
    void sample()
    {
        const int position = m_video->property("position").toInt();
        const bool moved = position > m_last;
        m_last = position;
        if (!moved)
            return;
        ++m_figures.advancing;
        if (waiting(m_page))
            ++m_figures.falseWait;
    }

public:
    static bool waiting(QObject* page) { return page->property("m_phase").toString().endsWith(QLatin1Char('%')); }

private:
    QObject* m_page;
    QObject* m_video;
    Figures& m_figures;
    QTimer m_timer;
    int m_last = 0;
};

double median(QList<double> v)
{
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

QString range(QList<double> v)
{
    if (v.isEmpty())
        return QStringLiteral("-");
    std::sort(v.begin(), v.end());
    return QString::asprintf("%.2f-%.2f", v.first(), v.last());
}

// A field of /proc/self/status in MiB: VmHWM (peak resident memory since the last reset) or
// VmRSS (resident now).
double statusMiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

double peakRss()
{
    return statusMiB("VmHWM");
}

double currentRss()
{
    return statusMiB("VmRSS");
}

void resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The byte ranges a player must read before it can show the first frame: everything in front of
// the first packet (headers, and the index when it is in front), the MP4 index wherever it sits,
// and the first video and audio packets.
QList<QPair<qint64, qint64>> neededRanges(const QString& path)
{
    QList<QPair<qint64, qint64>> ranges;
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "packet=stream_index,size,pos", "-of",
                                            "csv=p=0", "-read_intervals", "%+#40", path});
    probe.waitForFinished(60000);
    qint64 firstPos = -1;
    QSet<int> seen;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() < 3)
            continue;
        const int stream = f.at(0).toInt();
        const qint64 size = f.at(1).toLongLong();
        const qint64 pos = f.at(2).toLongLong();
        if (firstPos < 0 || pos < firstPos)
            firstPos = pos;
        if (!seen.contains(stream)) {
            seen.insert(stream);
            ranges.append({pos, pos + size});
        }
    }
    if (firstPos > 0)
        ranges.append({0, firstPos});
    if (path.endsWith(QLatin1String(".mp4"))) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            qint64 at = 0;
            while (at + 8 <= file.size()) {
                file.seek(at);
                const QByteArray head = file.read(16);
                qint64 size = qFromBigEndian<quint32>(head.constData());
                if (size == 1 && head.size() >= 16)
                    size = qint64(qFromBigEndian<quint64>(head.constData() + 8));
                if (size < 8)
                    break;
                if (head.mid(4, 4) == "moov")
                    ranges.append({at, at + size});
                at += size;
            }
        }
    }
    return ranges;
}

qint64 boundBytes(const QList<QPair<qint64, qint64>>& ranges, qint64 pieceLength, qint64 fileSize)
{
    QSet<qint64> pieces;
    for (const auto& r : ranges) {
        for (qint64 p = r.first / pieceLength; p <= (r.second - 1) / pieceLength; ++p)
            pieces.insert(p);
    }
    qint64 bytes = 0;
    for (qint64 p : pieces)
        bytes += qMin(pieceLength, fileSize - p * pieceLength);
    return bytes;
}

// Child mode: seeds one file at a cap on a loopback address, prints "HASH PORT" once it is ready
// and runs until the parent terminates it (or dies). With a delay, the port printed is a relay's
// that holds every chunk that long in each direction.
//   --seed PATH PIECE RATE DIAL-IN-PORT HOST DELAY-MS
int seedMain(int argc, char* argv[])
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 8)
        return 2;
    const QString host = args.at(6);
    Seeder seeder(args.at(4).toInt(), QString(), nullptr, host + QStringLiteral(":0"));
    const QString hash = seeder.seed(args.at(2), args.at(3).toInt());
    if (hash.isEmpty())
        return 1;
    if (args.at(5).toInt() > 0)
        seeder.connectTo(args.at(5).toInt());
    const int delay = args.at(7).toInt();
    std::unique_ptr<DelayProxy> relay;
    int port = seeder.port();
    if (delay > 0) {
        relay = std::make_unique<DelayProxy>(QHostAddress(host), quint16(seeder.port()), delay);
        if (!relay->listen(QHostAddress(host)))
            return 1;
        port = relay->port();
    }
    std::printf("%s %d\n", qPrintable(hash), port);
    std::fflush(stdout);
    return app.exec();
}

// The parent's handle on a seeding child.
struct SeederProcess
{
    QProcess process;
    QString hash;
    int port = 0;

    QString host;

    bool start(const QString& path, qint64 pieceLength, int rate, int dialInPort, const QString& address,
               int delayMs)
    {
        host = address;
        const QStringList args{QStringLiteral("--seed"), path, QString::number(pieceLength), QString::number(rate),
                               QString::number(dialInPort), address, QString::number(delayMs)};
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), args);
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(120000))
                return false;
        }
        const QList<QByteArray> f = process.readLine().trimmed().split(' ');
        hash = QString::fromLatin1(f.value(0));
        port = f.value(1).toInt();
        return hash.size() == 40 && port > 0;
    }

    ~SeederProcess()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    MemoryTuning::apply();
    if (argc > 1 && qstrcmp(argv[1], "--seed") == 0)
        return seedMain(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    QCoreApplication::setOrganizationName(QStringLiteral("NORL"));
    QCoreApplication::setApplicationName(QStringLiteral("ZEBO"));
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    Q_INIT_RESOURCE(qml);
    MpvPlayer::registerType();
    NowPlaying::registerType();
    BrowseList::registerType();

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs per case."), QStringLiteral("N"),
                                        QStringLiteral("3"));
    const QCommandLineOption cellsOption(QStringLiteral("cells"), QStringLiteral("Cells to run (A,B,C,D)."),
                                         QStringLiteral("LIST"), QStringLiteral("A,B,C,D"));
    const QCommandLineOption watchOption(QStringLiteral("watch"),
                                         QStringLiteral("Seconds to watch from the first picture before the seek."),
                                         QStringLiteral("SECONDS"), QStringLiteral("10"));
    const QCommandLineOption mediaOption(QStringLiteral("media"),
                                         QStringLiteral("Folder for the generated episode (kept between runs)."),
                                         QStringLiteral("DIR"), QStringLiteral("bench-media"));
    const QCommandLineOption probeAliveOption(
        QStringLiteral("probe-alive"),
        QStringLiteral("Keep a second player core with the file open while playing and seeking, as if the probe "
                       "were not released once it has answered (for the memory figure)."));
    const QCommandLineOption playOption(QStringLiteral("play"),
                                        QStringLiteral("Seconds to play on after the seek (for the memory figure)."),
                                        QStringLiteral("SECONDS"), QStringLiteral("10"));
    const QCommandLineOption discoveryOption(QStringLiteral("discovery"),
                                             QStringLiteral("How ZEBO learns the seeder's address: tracker or peer."),
                                             QStringLiteral("HOW"), QStringLiteral("tracker"));
    parser.addOptions({runsOption, cellsOption, watchOption, mediaOption, probeAliveOption, playOption, discoveryOption});
    parser.process(app);
    const int playSeconds = qMax(0, parser.value(playOption).toInt());
    const int watchSeconds = qMax(0, parser.value(watchOption).toInt());
    const bool probeAlive = parser.isSet(probeAliveOption);
    const int runs = qMax(1, parser.value(runsOption).toInt());

    QSettings settings;
    settings.setValue(QStringLiteral("deployment/dataServer"), QStringLiteral("http://127.0.0.1:9"));
    settings.setValue(QStringLiteral("deployment/dhtRouters"), QString());
    settings.setValue(QStringLiteral("deployment/listenInterfaces"), QStringLiteral("127.0.0.1:0"));
    for (const char* key : {"deployment/upnp", "deployment/natpmp", "deployment/lsd"})
        settings.setValue(QLatin1String(key), false);
    settings.setValue(QStringLiteral("showHelp"), QStringLiteral("0"));
    const bool viaTracker = parser.value(discoveryOption) != QLatin1String("peer");
    QList<QPair<QString, int>> swarm;
    HttpServer tracker;
    tracker.handler = [&](const QString&) {
        HttpServer::Response response;
        response.body = Seeder::trackerReply(swarm);
        return response;
    };
    if (viaTracker) {
        if (!tracker.listen()) {
            std::fprintf(stderr, "the tracker did not start\n");
            return 1;
        }
        settings.setValue(QStringLiteral("deployment/trackers"), tracker.base() + QStringLiteral("/announce"));
    }

    const QString media = QDir(parser.value(mediaOption)).absolutePath();
    QDir().mkpath(media);
    std::printf("making the test episode in %s (once)...\n", qPrintable(media));
    std::fflush(stdout);
    if (!MediaFixture::makeEpisode(media)) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }

    verbose = qEnvironmentVariableIsSet("ZEBO_BENCH_VERBOSE");
    sinceStart.start();
    qInstallMessageHandler(handler);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/_qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    BackEnd backEnd(&engine);
    if (!QTest::qWaitFor([&] { return backEnd.m_queue.lines().isEmpty() && backEnd.m_scripts.settled(); }, 10000))
        std::printf("warning: the start-up commands were still queued after 10 s\n");
    backEnd.command(QStringLiteral("busy|stop"));
    QObject* video = backEnd.find(QStringLiteral("_PLAYER_"))->property("m_player").value<QObject*>();
    QObject* tvPage = backEnd.find(QStringLiteral("_PAGE_TV_"));
    QTest::qWait(1000);
    std::printf("resident before the first case (window, back end, idle player): %.0f MiB\n", currentRss());
    std::printf("the seeder is found through %s\n", viaTracker ? "a tracker on loopback" : "its address handed to the torrent");

    // D: a swarm of four seeders on their own addresses, each capped and 20 ms away each way.
    const QList<Cell> allCells{{"A", 512, 2}, {"B", 2048, 1}, {"C", 1024, 8}, {"D", 1024, 0.5, 4, 20}};
    const QList<QPair<QString, QString>> containers{
        {"mp4-first", "first.mp4"}, {"mp4-end", "end.mp4"}, {"mkv", "episode.mkv"}};
    const QStringList wanted = parser.value(cellsOption).split(QLatin1Char(','));
    QStringList lines;

    std::printf("\n%-4s %-10s %-9s %-12s %-12s %-12s %-7s %-6s %-8s %-6s %-9s %-6s\n", "cell", "container",
                "play|", "picture", "seek 50%", "(range)", "bound", "ratio", "MiB pre", "RSS", "falsewait", "gone");
    for (const Cell& cell : allCells) {
        if (!wanted.contains(cell.name))
            continue;
        const int rate = int(cell.capMiB * 1024 * 1024);
        // The bound is set by what the whole swarm can send.
        const int swarmRate = rate * cell.seeders;
        const qint64 pieceLength = qint64(cell.pieceKiB) * 1024;
        for (const auto& container : containers) {
            const QString path = media + QLatin1Char('/') + container.second;
            const qint64 fileSize = QFileInfo(path).size();
            const double bound = double(boundBytes(neededRanges(path), pieceLength, fileSize)) / swarmRate;
            Figures f;
            resetPeakRss();
            for (int run = 0; run < runs; ++run) {
                std::vector<std::unique_ptr<SeederProcess>> seeders;
                swarm.clear();
                for (int i = 0; i < cell.seeders; ++i) {
                    seeders.push_back(std::make_unique<SeederProcess>());
                    const QString address = cell.seeders == 1 ? QStringLiteral("127.0.0.1")
                                                              : QStringLiteral("127.0.0.%1").arg(2 + i);
                    if (!seeders.back()->start(path, pieceLength, rate,
                                               qEnvironmentVariableIsSet("ZEBO_BENCH_DIALIN")
                                                   ? backEnd.m_torrent.listenPort() : 0,
                                               address, cell.delayMs)) {
                        std::fprintf(stderr, "the seeder did not start\n");
                        return 1;
                    }
                    swarm.append({address, seeders.back()->port});
                }
                const QString hash = seeders.front()->hash;
                // Every run is a first play: no stored position to resume at, and no resume data
                // that would hand over the torrent's metadata without fetching it.
                const int logged = backEnd.m_playLog.find(2, hash, -1, QString());
                if (logged >= 0) {
                    backEnd.m_playLog.m_entries.removeAt(logged);
                    backEnd.m_playLog.save();
                }
                QFile::remove(backEnd.m_pathResume + QLatin1Char('/') + hash);
                QTemporaryDir cache;
                backEnd.command(QStringLiteral("set|cache|location|") + cache.path());
                commands.clear();
                QElapsedTimer clock;
                clock.start();
                sinceStart.restart();
                // Stands for a catalogue episode, which the deployment's tracker announces.
                backEnd.m_playback.found({hash, QStringLiteral("bench"), QStringLiteral("1"), QString()}, true);
                if (!viaTracker) {
                    for (const auto& peer : qAsConst(swarm))
                        TorrentHandles::find(backEnd.m_torrent, hash)
                            .connect_peer(lt::tcp::endpoint(lt::make_address(peer.first.toStdString()),
                                                            std::uint16_t(peer.second)));
                }
                const bool played = QTest::qWaitFor([&] { return !commands.isEmpty(); }, 300000);
                const double play = clock.elapsed() / 1000.0;
                const bool shown = played && QTest::qWaitFor([&] {
                    return video->property("framesRendered").toInt() > 0;
                }, 120000);
                const double picture = clock.elapsed() / 1000.0;
                if (played)
                    f.play << play;
                std::unique_ptr<Probe> extraProbe;
                if (shown && probeAlive) {
                    extraProbe = std::make_unique<Probe>();
                    QSignalSpy opened(extraProbe.get(), &Probe::started);
                    extraProbe->play(QFileInfo(backEnd.m_pathCache + QLatin1Char('/') + hash + QLatin1Char('/')
                                               + container.second)
                                         .absoluteFilePath());
                    if (!opened.wait(30000))
                        std::fprintf(stderr, "the extra probe did not answer\n");
                }
                std::unique_ptr<WaitMeter> meter;
                if (shown)
                    meter = std::make_unique<WaitMeter>(tvPage, video, f);
                if (shown) {
                    f.picture << picture;
                    const lt::torrent_handle handle = TorrentHandles::find(backEnd.m_torrent, hash);
                    f.bytes << handle.status().total_payload_download / 1048576.0;
                    // Watching on from the first picture, as a viewer would, before the jump.
                    QTest::qWait(watchSeconds * 1000);
                    // Seek to the middle, far beyond what is downloaded: done when playback has
                    // restarted there (a keyframe seek lands up to one keyframe interval before)
                    // and a new picture from there is drawn.
                    const int duration = video->property("duration").toInt();
                    const int target = duration / 2;
                    QSignalSpy restarted(video, SIGNAL(seekFinished()));
                    clock.restart();
                    QMetaObject::invokeMethod(video, "seek", Q_ARG(int, target));
                    int framesThere = -1;
                    const bool sought = QTest::qWaitFor([&] {
                        if (restarted.isEmpty())
                            return false;
                        const int position = video->property("position").toInt();
                        if (position < target - 4500 || position > target + 3000)
                            return false;
                        const int frames = video->property("framesRendered").toInt();
                        if (framesThere < 0)
                            framesThere = frames;
                        return frames > framesThere;
                    }, 120000);
                    if (sought) {
                        f.seek << clock.elapsed() / 1000.0;
                        // The picture moves again: how long the waiting display stays after.
                        clock.restart();
                        if (QTest::qWaitFor([&] { return !WaitMeter::waiting(tvPage); }, 10000))
                            f.gone << clock.elapsed() / 1000.0;
                    }
                    // Memory while playing on: the demuxer fills its read-ahead and the decoder
                    // its queues only after the first seconds.
                    QTest::qWait(playSeconds * 1000);
                }
                meter.reset();
                extraProbe.reset();
                backEnd.command(QStringLiteral("eject"));
                backEnd.command(QStringLiteral("torrent|remove|") + hash + QStringLiteral("|1"));
                QTest::qWait(500);
            }
            const double rss = peakRss();
            const double rssEnd = currentRss();
            const double picture = median(f.picture);
            const double falseWait = f.advancing > 0 ? 100.0 * f.falseWait / f.advancing : -1;
            std::printf("%-4s %-10s %8.2fs %8.2fs %11s %8.2fs %11s %6.2fs %6.2f %8.1f %6.0f %8.1f%% %5.2fs\n",
                        qPrintable(cell.name), qPrintable(container.first), median(f.play), picture,
                        qPrintable(range(f.picture)), median(f.seek), qPrintable(range(f.seek)), bound,
                        bound > 0 ? picture / bound : 0.0, median(f.bytes), rss, falseWait, median(f.gone));
            std::fflush(stdout);
            lines << QString::asprintf("CELL %s %s play=%.2f picture=%.2f bound=%.2f ratio=%.2f seek50=%.2f "
                                       "mib=%.1f rss=%.0f runs=%d/%d rssEnd=%.0f falsewait=%.1f gone=%.2f",
                                       qPrintable(cell.name), qPrintable(container.first), median(f.play), picture,
                                       bound, bound > 0 ? picture / bound : 0.0, median(f.seek), median(f.bytes), rss,
                                       int(f.picture.size()), runs, rssEnd, falseWait, median(f.gone));
        }
    }
    std::printf("\n");
    for (const QString& line : lines)
        std::printf("%s\n", qPrintable(line));
    return 0;
}
