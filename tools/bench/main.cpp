// zebo-bench: how long an episode takes from its info-hash to the "play|" line and to the first
// picture, on a loopback swarm with an upload cap. Prints medians per case, the ratio to the pure
// transfer time of the head window (window bytes / cap), and the peak memory of the process.
// Needs a display with OpenGL (run it under xvfb-run).
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/zebo-bench [--runs 3] [--caps 1,2,8]
#include "MediaFixture.h"
#include "Seeder.h"
#include "backend/BackEnd.h"
#include "stream/Monitor.h"
#include "stream/MpvPlayer.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <sys/resource.h>

namespace {

QStringList commands;

void handler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("COMMAND : play|")))
        commands << message;
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    QCoreApplication::setOrganizationName(QStringLiteral("NORL"));
    QCoreApplication::setApplicationName(QStringLiteral("ZEBO"));
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    Q_INIT_RESOURCE(qml);
    MpvPlayer::registerType();

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs per case."), QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption capsOption(QStringLiteral("caps"), QStringLiteral("Upload caps in MiB/s."), QStringLiteral("LIST"), QStringLiteral("1,2,8"));
    parser.addOptions({runsOption, capsOption});
    parser.process(app);
    const int runs = parser.value(runsOption).toInt();

    QSettings settings;
    settings.setValue(QStringLiteral("deployment/dataServer"), QStringLiteral("http://127.0.0.1:9"));
    settings.setValue(QStringLiteral("deployment/dhtRouters"), QString());
    settings.setValue(QStringLiteral("deployment/listenInterfaces"), QStringLiteral("127.0.0.1:0"));
    for (const char* key : {"deployment/upnp", "deployment/natpmp", "deployment/lsd"})
        settings.setValue(QLatin1String(key), false);
    settings.setValue(QStringLiteral("showHelp"), QStringLiteral("0"));

    QTemporaryDir media;
    std::printf("making test videos...\n");
    std::fflush(stdout);
    if (!MediaFixture::makeVideo(media.filePath(QStringLiteral("tail.mp4")), 32, 7500, false)
        || !MediaFixture::makeVideo(media.filePath(QStringLiteral("head.mp4")), 32, 7500, true)) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }

    qInstallMessageHandler(handler);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/_qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    BackEnd backEnd(&engine);
    QTest::qWaitFor([&] { return backEnd.m_commands.isEmpty(); }, 10000);
    backEnd.command(QStringLiteral("busy|stop"));
    QObject* video = backEnd.find(QStringLiteral("_PLAYER_"))->property("m_player").value<QObject*>();

    std::printf("\n%-6s %-9s %-10s %4s %9s %9s %10s %7s\n", "index", "piece", "cap", "runs", "play|",
                "picture", "head xfer", "ratio");
    for (const QString& cap : parser.value(capsOption).split(QLatin1Char(','))) {
        const int rate = int(cap.toDouble() * 1024 * 1024);
        for (const QString& file : {QStringLiteral("tail.mp4"), QStringLiteral("head.mp4")}) {
            for (int pieceKiB : {512, 2048}) {
                QList<double> toPlay;
                QList<double> toPicture;
                const qint64 pieceLength = qint64(pieceKiB) * 1024;
                const double headXfer =
                    double(Monitor::headPiecesFor(pieceLength, 1 << 20) * pieceLength) / rate;
                for (int run = 0; run < runs; ++run) {
                    Seeder seeder(rate);
                    const QString hash = seeder.seed(media.filePath(file), int(pieceLength));
                    QTemporaryDir cache;
                    backEnd.command(QStringLiteral("set|cache|location|") + cache.path());
                    commands.clear();
                    Search& search = backEnd.m_search;
                    search.m_hash = hash;
                    search.m_id = QStringLiteral("bench");
                    search.m_episode = QStringLiteral("1");
                    search.m_status = QStringLiteral("connecting");
                    backEnd.m_torrent.pendingHash = hash;
                    QElapsedTimer clock;
                    clock.start();
                    backEnd.m_torrent.addByHash(hash, backEnd.m_pathCache + QLatin1Char('/') + hash);
                    seeder.connectTo(backEnd.m_torrent.listenPort());
                    const bool played = QTest::qWaitFor([&] { return !commands.isEmpty(); }, 300000);
                    const double play = clock.elapsed() / 1000.0;
                    const bool shown = played && QTest::qWaitFor([&] {
                        return video->property("framesRendered").toInt() > 0;
                    }, 60000);
                    const double picture = clock.elapsed() / 1000.0;
                    if (played)
                        toPlay << play;
                    if (shown)
                        toPicture << picture;
                    backEnd.command(QStringLiteral("eject"));
                    backEnd.command(QStringLiteral("torrent|remove|") + hash + QStringLiteral("|1"));
                    QTest::qWait(500);
                }
                const double p = median(toPlay);
                std::printf("%-6s %-9s %-10s %4d %8.2fs %8.2fs %9.2fs %7.2f\n",
                            file == QLatin1String("tail.mp4") ? "end" : "start",
                            qPrintable(QStringLiteral("%1 KiB").arg(pieceKiB)),
                            qPrintable(cap + QStringLiteral(" MiB/s")), int(toPlay.size()), p,
                            median(toPicture), headXfer, headXfer > 0 ? p / headXfer : 0.0);
                std::fflush(stdout);
            }
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\npeak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
