#include "TestMain.h"

#include "MediaFixture.h"
#include "ProgramHome.h"
#include "Publisher.h"
#include "SampleContent.h"
#include "Seeder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

// The real program killed with SIGKILL while it plays: what it had logged before the kill is on
// disk, and the next start reopens the episode with its first picture where the log says.
class TestResume : public QObject
{
    Q_OBJECT

    QTemporaryDir media;

    static QString readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static int freePort()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }
    // The position the play log holds for hash, -1 when it has no entry.
    static int storedPosition(const QString& playLog, const QString& hash)
    {
        int position = -1;
        for (const QString& line : readAll(playLog).split('\n')) {
            const QStringList fields = line.split('\t');
            if (fields.size() >= 6 && fields.at(2) == hash)
                position = fields.at(5).toInt();
        }
        return position;
    }
    // What the program logged after offset, for a failure: without the line a seed's
    // once-a-second connection leaves, which would fill any tail.
    static QString logFrom(const QString& log, int offset)
    {
        QStringList lines = readAll(log).mid(offset).split('\n');
        lines.erase(std::remove_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains(" PEER GONE "); }),
                    lines.end());
        return lines.join('\n').right(12000);
    }
    // The player's position at its first picture, from what the program logged after offset.
    static int firstPicture(const QString& log, int offset)
    {
        static const QRegularExpression line("FIRST PICTURE AT (-?\\d+) ms");
        const QRegularExpressionMatch m = line.match(readAll(log).mid(offset));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // The position the window shows, in ms, through the desktop's media controls (the player's
    // own position, as the player bar shows it); -1 while there is no player on the bus.
    static int shownPosition()
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.mpris.MediaPlayer2.zebo", "/org/mpris/MediaPlayer2",
                                                           "org.freedesktop.DBus.Properties", "Get");
        call << QString("org.mpris.MediaPlayer2.Player") << QString("Position");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return -1;
        return int(reply.arguments().first().value<QDBusVariant>().variant().toLongLong() / 1000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(MediaFixture::makeVideo(media.filePath("episode.mp4"), 40, 3000, true));
    }

    void killedWhilePlayingResumesWhereLogged()
    {
        // A data server with a catalogue, as in use: the start-up chain that reopens the last
        // episode runs once the catalogue is in place.
        QTemporaryDir content;
        QVERIFY(SampleContent::generate(content.path(), 0));
        const int port = freePort();
        QVERIFY(port > 0);
        Publisher::Options options;
        options.contentDir = content.path();
        options.port = 0;
        options.uploadRate = 8 * 1024 * 1024;
        options.peers = {{QStringLiteral("127.0.0.1"), port}};
        Publisher publisher(options);
        QVERIFY2(publisher.start(), qPrintable(publisher.error()));
        Seeder& seeder = publisher.seeder();
        const QString hash = seeder.seed(media.filePath("episode.mp4"), 256 * 1024);

        ProgramHome home;
        home.writeProfile({{"deployment/listenInterfaces", QString("127.0.0.1:%1").arg(port)},
                           {"deployment/dataServer", publisher.base()},
                           {"deployment/searchBase", publisher.base()},
                           {"cacheLocation", home.path() + "/movies"},
                           {"showHelp", "0"}});
        QProcessEnvironment env = home.environment();
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        const QString program = QStringLiteral(ZEBO_BINARY_DIR "/zebo");
        const QString log = home.dataDir() + "/zebo.log";
        const QString playLog = home.dataDir() + "/history/play.log";

        QProcess zebo;
        zebo.setProcessEnvironment(env);
        zebo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        zebo.start(program, {"magnet:?xt=urn:btih:" + hash + "&dn=episode"});
        QVERIFY(zebo.waitForStarted());
        seeder.connectTo(port);

        // Playing, with positions reaching the play log on disk as it goes (not only at exit).
        bool ok = QTest::qWaitFor([&] { return storedPosition(playLog, hash) >= 9000; }, 120000);
        if (!ok)
            qWarning().noquote() << logFrom(log, 0) << readAll(playLog);
        QVERIFY(ok);
        QVERIFY(firstPicture(log, 0) >= 0);
        zebo.kill();
        QVERIFY(zebo.waitForFinished(15000));
        QCOMPARE(zebo.exitStatus(), QProcess::CrashExit);
        const int stored = storedPosition(playLog, hash);
        QVERIFY2(stored >= 9000, qPrintable(QString::number(stored)));

        // The next start reopens the last episode, paused, at the stored position.
        const int offset = readAll(log).size();
        zebo.start(program, QStringList());
        QVERIFY(zebo.waitForStarted());
        seeder.connectTo(port);
        ok = QTest::qWaitFor([&] { return firstPicture(log, offset) >= 0; }, 120000);
        if (!ok)
            qWarning().noquote() << logFrom(log, offset) << readAll(home.path() + "/config/NORL/ZEBO.conf");
        QVERIFY(ok);
        const int resumed = firstPicture(log, offset);
        QVERIFY2(qAbs(resumed - stored) < 2500, qPrintable(QString("resumed at %1, stored %2").arg(resumed).arg(stored)));
        // Nothing logged 0 (or any position the player never reached) over the stored one.
        QVERIFY2(qAbs(storedPosition(playLog, hash) - stored) < 2500,
                 qPrintable(QString::number(storedPosition(playLog, hash))));

        zebo.terminate();
        QVERIFY(zebo.waitForFinished(15000));
        QCOMPARE(zebo.exitCode(), 0);
        // Paused, the position a clean exit logs is still the stored one.
        QVERIFY2(qAbs(storedPosition(playLog, hash) - stored) < 2500,
                 qPrintable(QString::number(storedPosition(playLog, hash))));
    }

    // Killed early or later in an episode: the next start's first picture is within 2 s of
    // where the window showed the picture at the kill.
    void killedResumesWhereShown_data()
    {
        QTest::addColumn<int>("killAt");
        QTest::newRow("after 3 s") << 3000;
        QTest::newRow("after 12 s") << 12000;
    }
    void killedResumesWhereShown()
    {
        QFETCH(int, killAt);
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: the window's position is read through its media controls");
        QTemporaryDir content;
        QVERIFY(SampleContent::generate(content.path(), 0));
        const int port = freePort();
        QVERIFY(port > 0);
        Publisher::Options options;
        options.contentDir = content.path();
        options.port = 0;
        options.uploadRate = 8 * 1024 * 1024;
        options.peers = {{QStringLiteral("127.0.0.1"), port}};
        Publisher publisher(options);
        QVERIFY2(publisher.start(), qPrintable(publisher.error()));
        Seeder& seeder = publisher.seeder();
        const QString hash = seeder.seed(media.filePath("episode.mp4"), 256 * 1024);

        ProgramHome home;
        home.writeProfile({{"deployment/listenInterfaces", QString("127.0.0.1:%1").arg(port)},
                           {"deployment/dataServer", publisher.base()},
                           {"deployment/searchBase", publisher.base()},
                           {"cacheLocation", home.path() + "/movies"},
                           {"showHelp", "0"}});
        const QString program = QStringLiteral(ZEBO_BINARY_DIR "/zebo");
        const QString log = home.dataDir() + "/zebo.log";
        QProcess zebo;
        zebo.setProcessEnvironment(home.environment());
        zebo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        auto end = qScopeGuard([&zebo] {
            zebo.kill();
            zebo.waitForFinished(15000);
        });
        zebo.start(program, {"magnet:?xt=urn:btih:" + hash + "&dn=episode"});
        QVERIFY(zebo.waitForStarted());
        seeder.connectTo(port);

        int shown = -1;
        bool ok = QTest::qWaitFor([&] { return (shown = shownPosition()) >= killAt; }, 120000);
        if (!ok)
            qWarning().noquote() << logFrom(log, 0);
        QVERIFY(ok);
        zebo.kill();
        QVERIFY(zebo.waitForFinished(15000));
        QCOMPARE(zebo.exitStatus(), QProcess::CrashExit);

        const int offset = readAll(log).size();
        zebo.start(program, QStringList());
        QVERIFY(zebo.waitForStarted());
        seeder.connectTo(port);
        ok = QTest::qWaitFor([&] { return firstPicture(log, offset) >= 0; }, 120000);
        if (!ok)
            qWarning().noquote() << logFrom(log, offset);
        QVERIFY(ok);
        const int resumed = firstPicture(log, offset);
        qInfo("shown at the kill %d ms, the first picture after the restart at %d ms", shown, resumed);
        QVERIFY2(qAbs(resumed - shown) <= 2000, qPrintable(QString("resumed at %1, shown %2").arg(resumed).arg(shown)));
    }
};

ZEBO_TEST_MAIN(TestResume)
#include "tst_resume.moc"
