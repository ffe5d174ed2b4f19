#include "TestMain.h"

#include "SettledFrame.h"

#include "ProgramHome.h"

#include "BackEndFixture.h"
#include "app/CommandLine.h"
#include "app/InstanceChannel.h"
#include "CommandLog.h"
#include "MediaFixture.h"
#include "Seeder.h"
#include "storage/ListFile.h"
#include "stream/episode/Monitor.h"
#include "stream/episode/NowPlaying.h"
#include "stream/torrent/TorrentHandles.h"
#include "stream/torrent/TorrentLink.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusArgument>
#include <QJSValue>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Magnet links and .torrent files from outside the program: bad ones get a message and change
// nothing, good ones play on the loopback swarm, given to the program at its start or handed to
// the running instance by a second start.
class TestLinks : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    BackEndFixture fixture;

    QObject* player() { return fixture.backEnd->find("_PLAYER_"); }
    QObject* busy() { return fixture.backEnd->find("_BUSY_"); }

    static QString readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // RFC 4648 base32 of a 20-byte hash: the other form a magnet link may carry.
    static QString base32(const QString& hex)
    {
        const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
        QString out;
        quint64 buffer = 0;
        int bits = 0;
        for (unsigned char c : raw) {
            buffer = (buffer << 8) | c;
            bits += 8;
            while (bits >= 5) {
                out += QLatin1Char(alphabet[(buffer >> (bits - 5)) & 31]);
                bits -= 5;
            }
        }
        return out;
    }
    static int freePort()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }
    void startScene()
    {
        QVERIFY(fixture.start(BackEndFixture::mainScene()));
        fixture.backEnd->command("busy|stop");
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow*>(fixture.root())));
    }

private slots:
    void initTestCase()
    {
        // Larger than the monitor's head window, so playing starts before the download ends.
        QVERIFY(MediaFixture::makeVideo(media.filePath("episode.mp4"), 20, 7500, true));
        QVERIFY(QFileInfo(media.filePath("episode.mp4")).size() > 16 * 1024 * 1024);
    }
    void cleanup() { fixture.stop(); }

    void badArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("remote");
        const QString notLink = "마그넷 링크나 토렌트 파일이 아닙니다";
        const QString badHash = "마그넷 링크의 해시가 올바르지 않습니다";
        const QString badFile = "토렌트 파일을 읽을 수 없습니다";
        const QString missing = "파일을 찾을 수 없습니다";
        const QString btih = "magnet:?xt=urn:btih:";
        QTest::newRow("web address") << "https://example.com/episode.torrent" << notLink << false;
        QTest::newRow("empty") << "" << notLink << false;
        QTest::newRow("magnet without a hash") << "magnet:?dn=episode" << badHash << false;
        QTest::newRow("hash too short") << btih + "0123456789abcdef" << badHash << false;
        QTest::newRow("hash of 41 hex digits") << btih + QString(41, 'a') << badHash << false;
        QTest::newRow("40 digits, not hex") << btih + QString(40, 'z') << badHash << false;
        QTest::newRow("32 digits, not base32") << btih + QString("01890189018901890189018901890189") << badHash << false;
        QTest::newRow("v2 hash only") << "magnet:?xt=urn:btmh:1220" + QString(64, 'a') << badHash << false;
        QTest::newRow("text file") << "@text" << badFile << false;
        QTest::newRow("cut torrent file") << "@cut" << badFile << false;
        QTest::newRow("missing file") << "@missing" << missing << false;
        QTest::newRow("folder") << "@folder" << missing << false;
        // Not regular files: opened without waiting and refused, so the window never waits on them.
        QTest::newRow("FIFO") << "@fifo" << badFile << false;
        QTest::newRow("device") << "/dev/zero" << badFile << false;
        // A good link, in a window used as a remote control, which plays nothing itself.
        QTest::newRow("remote control") << btih + QString(40, 'a') << "리모컨으로 쓰는 동안에는 열 수 없습니다" << true;
    }
    void badArgument()
    {
        QFETCH(QString, argument);
        QFETCH(QString, message);
        QFETCH(bool, remote);
        QTemporaryDir files;
        if (argument == "@text") {
            argument = files.filePath("notes.torrent");
            QVERIFY(writeFile(argument, "not a torrent\n"));
        } else if (argument == "@cut") {
            Seeder seeder;
            QByteArray bytes;
            seeder.seed(media.filePath("episode.mp4"), 1024 * 1024, &bytes);
            QVERIFY(bytes.size() > 100);
            argument = files.filePath("cut.torrent");
            QVERIFY(writeFile(argument, bytes.left(bytes.size() / 2)));
        } else if (argument == "@missing") {
            argument = files.filePath("gone.torrent");
        } else if (argument == "@folder") {
            argument = files.path();
        } else if (argument == "@fifo") {
            argument = files.filePath("pipe.torrent");
            QCOMPARE(::mkfifo(QFile::encodeName(argument).constData(), 0600), 0);
        }

        startScene();
        if (remote)
            QVERIFY(fixture.backEnd->setProperty("_MAIN_", "m_rm", true));
        const int tab = fixture.backEnd->getProperty("_MAIN_TAB_", "m_currentIndex").toInt();
        QVERIFY(tab != 0);
        const QStringList history = QDir(fixture.backEnd->m_pathHistory).entryList(QDir::Files);
        fixture.backEnd->command("open|link|" + argument);
        QTRY_VERIFY(busy()->property("visible").toBool());
        QCOMPARE(busy()->property("m_textA").toString(), message);
        if (QByteArray(QTest::currentDataTag()) == "missing file") {
            QDir().mkpath(ZEBO_BINARY_DIR "/screenshots");
            SettledFrame::grab(qobject_cast<QQuickWindow*>(fixture.root())).save(ZEBO_BINARY_DIR "/screenshots/link-refused.png");
        }

        // Nothing else happened: no torrent, no playing, no history, the page as it was.
        QVERIFY(fixture.backEnd->m_playback.pendingHash().isEmpty());
        QVERIFY(fixture.backEnd->m_playback.streamHash().isEmpty());
        QVERIFY(fixture.backEnd->m_monitor.filePath().isEmpty());
        QVERIFY(player()->property("m_fileName").toString().isEmpty());
        QCOMPARE(fixture.backEnd->getProperty("_MAIN_TAB_", "m_currentIndex").toInt(), tab);
        QCOMPARE(QDir(fixture.backEnd->m_pathHistory).entryList(QDir::Files), history);
        QVERIFY(fixture.backEnd->m_playLog.m_entries.isEmpty());
        QVERIFY(QSettings().value("lastHash").toString().isEmpty());
    }

    // What a second start hands over must mean the same in the running instance, whose
    // working folder is another.
    void handedOverArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("handed");
        const QString cwd = QDir::currentPath();
        QTest::newRow("relative path") << "shows/episode.torrent" << cwd + "/shows/episode.torrent";
        QTest::newRow("dot path") << "./episode.torrent" << cwd + "/episode.torrent";
        QTest::newRow("absolute path") << "/data/a b.torrent" << "/data/a b.torrent";
        QTest::newRow("file URL") << "file:///data/a%20b.torrent" << "/data/a b.torrent";
        const QString magnet = "magnet:?xt=urn:btih:" + QString(40, 'a') + "&dn=a%20b";
        QTest::newRow("magnet link") << magnet << magnet;
    }
    void handedOverArgument()
    {
        QFETCH(QString, argument);
        QFETCH(QString, handed);
        QCOMPARE(InstanceChannel::normalised(argument), handed);
    }

    // The path turns from a regular file into a FIFO and back, again and again, while it is
    // read: every read ends with what it found there, the torrent or a refusal, and none waits
    // for a writer. Should one wait all the same, the watchdog opens the FIFO's other end after
    // ten seconds, so that the test fails instead of hanging.
    void fileSwappedWithFifo()
    {
        Seeder seeder;
        QByteArray bytes;
        const QString hash = seeder.seed(media.filePath("episode.mp4"), 1024 * 1024, &bytes);
        QTemporaryDir files;
        const QByteArray file = QFile::encodeName(files.filePath("real.torrent"));
        const QByteArray fifo = QFile::encodeName(files.filePath("pipe"));
        const QByteArray spare = QFile::encodeName(files.filePath("next"));
        const QString path = files.filePath("episode.torrent");
        const QByteArray encoded = QFile::encodeName(path);
        QVERIFY(writeFile(file, bytes));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QCOMPARE(::link(file.constData(), encoded.constData()), 0);

        using Clock = std::chrono::steady_clock;
        std::atomic<bool> done{false};
        std::atomic<bool> blocked{false};
        std::atomic<Clock::rep> readingSince{0};
        // Each swap replaces the path in one step (rename), so it always names one or the other.
        // (A rename onto a link of the same file does nothing and leaves the spare name behind.)
        std::thread swapper([&] {
            for (int i = 1; !done; ++i) {
                ::unlink(spare.constData());
                if (::link((i % 2 ? fifo : file).constData(), spare.constData()) == 0)
                    ::rename(spare.constData(), encoded.constData());
            }
        });
        std::thread watchdog([&] {
            while (!done) {
                const Clock::rep since = readingSince;
                if (since && Clock::now().time_since_epoch().count() - since
                                 > std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(10)).count()) {
                    blocked = true;
                    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        int torrents = 0;
        int refused = 0;
        int other = -1;
        for (int i = 0; i < 3000 && !blocked && other < 0; ++i) {
            readingSince = Clock::now().time_since_epoch().count();
            const TorrentLink link = TorrentLink::read(path);
            readingSince = 0;
            if (link.isValid() && link.hash == hash)
                ++torrents;
            else if (link.problem == TorrentLink::BadTorrent)
                ++refused;
            else
                other = link.problem;
        }
        done = true;
        swapper.join();
        watchdog.join();
        QVERIFY2(!blocked, "a read waited on the FIFO");
        QCOMPARE(other, -1);
        // Both kinds were met, or the loop tested nothing.
        QVERIFY(torrents > 0);
        QVERIFY(refused > 0);
    }

    // A path crosses from the command line, or from a second start over the instance channel,
    // to the opener exactly as it was given: white space at either end and line breaks are
    // part of a file's name.
    void pathAsGiven_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("handedOver");
        const QList<QPair<const char*, QString>> names{{"line break", "an\nepisode.torrent"},
                                                       {"trailing space", "episode.torrent "},
                                                       {"tab", "an\tepisode.torrent"},
                                                       {"leading space", " episode.torrent"}};
        for (const auto& name : names) {
            QTest::addRow("%s, first start", name.first) << name.second << false;
            QTest::addRow("%s, handed over", name.first) << name.second << true;
        }
    }
    void pathAsGiven()
    {
        QFETCH(QString, name);
        QFETCH(bool, handedOver);
        Seeder seeder;
        QByteArray bytes;
        const QString hash = seeder.seed(media.filePath("episode.mp4"), 1024 * 1024, &bytes);
        QTemporaryDir files;
        const QString path = files.filePath(name);
        QVERIFY(writeFile(path, bytes));
        startScene();

        // As main() hands the argument on.
        const QByteArray local = path.toLocal8Bit();
        const char* argv[] = {"zebo", local.constData()};
        const QString argument = InstanceChannel::normalised(CommandLine::parse(2, argv).argument);
        QCOMPARE(argument, path);
        if (handedOver) {
            InstanceChannel channel(files.filePath("channel"));
            QVERIFY(channel.listen());
            QSignalSpy received(&channel, &InstanceChannel::received);
            connect(&channel, &InstanceChannel::received, fixture.backEnd,
                    [this](const QString& link) { fixture.backEnd->command("open|link|" + link); });
            std::atomic<bool> sent{false};
            std::thread second([&] { sent = InstanceChannel::send(files.filePath("channel"), argument, 30000); });
            QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 30000);
            second.join();
            QVERIFY(sent);
            QCOMPARE(received.at(0).at(0).toString(), path);
        } else {
            fixture.backEnd->command("open|start|" + argument);
        }
        QTRY_VERIFY_WITH_TIMEOUT(fixture.backEnd->m_monitor.watching(hash), 30000);
    }

    // A .torrent file plays from its own metadata, as an episode of no programme.
    // A file name may hold the characters the program's command lines and lists are made of.
    void torrentFile_data()
    {
        QTest::addColumn<QString>("name");
        // What the TV page's headline, the history and the play log call the episode.
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("episode");
        // Opened as a magnet link with this display name (dn), not as the .torrent file.
        QTest::addColumn<QString>("dn");
        QTest::newRow("plain") << "episode.mp4" << "episode" << "episode" << "" << "";
        QTest::newRow("bar in the name") << "런닝맨 | E01 | 720p.mp4" << "런닝맨 1회" << "런닝맨" << "1" << "";
        QTest::newRow("release name") << "런닝맨.E687.261213.720p-NEXT.mp4" << "런닝맨 687회 (26.12.13)" << "런닝맨"
                                      << "687" << "";
        QTest::newRow("tab and line break in the name") << "tab\there\nand there.mp4" << "tab here and there"
                                                        << "tab here and there" << "" << "";
        // The file's own name says nothing; the link's name does.
        QTest::newRow("magnet with a release name") << "a.mp4" << "무한도전 563회 (18.03.31)" << "무한도전" << "563"
                                                    << "무한도전.E563.180331.720p-NEXT";
    }
    void torrentFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, headline);
        QFETCH(QString, title);
        QFETCH(QString, episode);
        QFETCH(QString, dn);
        const QString source = media.filePath(name);
        if (!QFileInfo::exists(source))
            QVERIFY(QFile::copy(media.filePath("episode.mp4"), source));
        // The library stores a name's control characters as '_' on disk, the seeder's side too:
        // the torrent keeps the name it was made with, and both ends find the file under this one.
        const QString onDisk = QString(name).replace('\t', '_').replace('\n', '_');
        if (!QFileInfo::exists(media.filePath(onDisk)))
            QVERIFY(QFile::copy(source, media.filePath(onDisk)));
        Seeder seeder(2 * 1024 * 1024);
        QByteArray bytes;
        const QString hash = seeder.seed(source, 512 * 1024, &bytes);
        QTemporaryDir files;
        const QString path = files.filePath("episode.torrent");
        QVERIFY(writeFile(path, bytes));

        startScene();
        seeder.connectTo(fixture.backEnd->m_torrent.listenPort());
        if (!dn.isEmpty()) {
            fixture.backEnd->command("open|link|magnet:?xt=urn:btih:" + hash + "&dn="
                                     + QString::fromLatin1(QUrl::toPercentEncoding(dn)));
        } else {
            fixture.backEnd->command("open|link|" + path);
            // The metadata is there from the start: the stream is watched at once (the
            // hand-over's lines run before the queue lets go), not once the whole file is in.
            QVERIFY(fixture.backEnd->m_monitor.watching(hash));
            QVERIFY(!fixture.backEnd->m_torrent.isComplete(hash));
        }
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("m_isPlaying").toBool(), 60000);
        QCOMPARE(player()->property("m_hash").toString(), hash);
        // Named by its release name, as it has no programme.
        QTRY_COMPARE(fixture.backEnd->m_monitor.view().property("titleLine").toString(), headline);
        QObject* video = player()->property("m_player").value<QObject*>();
        QTRY_VERIFY_WITH_TIMEOUT(video->property("framesRendered").toInt() > 0, 15000);
        QDir().mkpath(ZEBO_BINARY_DIR "/screenshots");
        if (name == "episode.mp4")
            qobject_cast<QQuickWindow*>(fixture.root())->grabWindow().save(ZEBO_BINARY_DIR "/screenshots/link-playing.png");
        QCOMPARE(player()->property("m_id").toString(), QString());
        QCOMPARE(fixture.backEnd->getProperty("_MAIN_TAB_", "m_currentIndex").toInt(), 0);
        QCOMPARE(fixture.backEnd->m_playback.streamHash(), hash);
        // History and resume as for any episode, under the name it was given.
        const QJsonObject saved = loadJson(fixture.backEnd->m_pathHistory + "/" + hash);
        QCOMPARE(saved.value("fileName").toString(), onDisk);
        QCOMPARE(saved.value("title").toString(), title);
        QCOMPARE(saved.value("episode").toString(), episode);
        const int logged = fixture.backEnd->m_playLog.find(2, hash, -1, QString());
        QVERIFY(logged >= 0);
        QCOMPARE(fixture.backEnd->m_playLog.m_entries.at(logged).value(1), episode);
        QCOMPARE(fixture.backEnd->m_playLog.m_entries.at(logged).value(7), title);
        QObject* history = fixture.backEnd->find("_PAGE_HISTORY_")->property("m_list").value<QObject*>();
        QTRY_VERIFY(history->property("count").toInt() > 0);
        QObject* rows = history->property("model").value<QObject*>();
        QJSValue first;
        QVERIFY(QMetaObject::invokeMethod(rows, "get", Q_RETURN_ARG(QJSValue, first), Q_ARG(int, 0)));
        QCOMPARE(first.property("title").toString(), title);
        QCOMPARE(first.property("episode").toString(), episode);
        QCOMPARE(QFileInfo(player()->property("m_fileName").toString()).fileName(), onDisk);
        // The play log, read back as the next start reads it, still names the file whole.
        ListFile reread;
        reread.init(fixture.backEnd->m_pathHistory + "/play.log", 1000);
        reread.load();
        const int record = reread.find(2, hash, -1, QString());
        QVERIFY(record >= 0);
        QCOMPARE(QFileInfo(reread.m_entries.at(record).value(6)).fileName(), onDisk);
        QCOMPARE(QSettings().value("lastHash").toString(), hash);

        // Its history row has no programme page to open: it plays on where it stopped.
        fixture.backEnd->command("eject");
        QTRY_VERIFY(!player()->property("m_isPlaying").toBool());
        // Stopping stored where it was; the place to go on from is a later one.
        fixture.backEnd->command("log|seek|" + hash + "|12000");
        QQuickItem* row = nullptr;
        QVERIFY(QMetaObject::invokeMethod(history, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, 0)));
        QVERIFY(row);
        QVERIFY(QMetaObject::invokeMethod(row, "clicked"));
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("m_isPlaying").toBool(), 60000);
        QCOMPARE(player()->property("m_hash").toString(), hash);
        video = player()->property("m_player").value<QObject*>();
        QTRY_VERIFY_WITH_TIMEOUT(video->property("position").toInt() >= 12000, 30000);
        QCOMPARE(fixture.backEnd->getProperty("_MAIN_TAB_", "m_currentIndex").toInt(), 0);
    }

    // The episode being opened is removed (its history row deleted, a remote's command) before
    // its first picture: the watch ends there, the probe's late answer about the file finds
    // nothing to act on, and the same file opens again afterwards.
    void removedWhileOpening()
    {
        Seeder seeder(2 * 1024 * 1024);
        QByteArray bytes;
        const QString hash = seeder.seed(media.filePath("episode.mp4"), 512 * 1024, &bytes);
        QTemporaryDir files;
        const QString path = files.filePath("episode.torrent");
        QVERIFY(writeFile(path, bytes));
        startScene();
        // No peer is ever told of: it stays buffering.
        fixture.backEnd->command("open|link|" + path);
        Monitor& monitor = fixture.backEnd->m_monitor;
        QVERIFY(monitor.watching(hash));
        QCOMPARE(monitor.state(), Monitor::State::Opening);
        const lt::torrent_handle handle = TorrentHandles::find(fixture.backEnd->m_torrent, hash);
        fixture.backEnd->command("torrent|remove|" + hash + "|1");
        QVERIFY(!monitor.watching(hash));
        // Gone from the library's own thread too: a call on the handle would throw now.
        QTRY_VERIFY_WITH_TIMEOUT(!handle.is_valid(), 30000);
        emit monitor.probe.error(QStringLiteral("the file is gone"));
        QCOMPARE(monitor.state(), Monitor::State::Idle);

        fixture.backEnd->command("open|link|" + path);
        QTRY_VERIFY(monitor.watching(hash));
    }

    // The real program: a magnet link on its command line, then one handed over by a second
    // start, seen as the desktop sees them (the media controls on the session bus) and in the
    // program's log.
    void magnetFirstStartAndHandOver()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        Seeder seeder(8 * 1024 * 1024);
        // One file, two torrents (piece sizes differ, so do the hashes).
        const QString first = seeder.seed(media.filePath("episode.mp4"), 1024 * 1024);
        const QString second = seeder.seed(media.filePath("episode.mp4"), 256 * 1024);
        QVERIFY(first != second);

        ProgramHome home;
        const int port = freePort();
        QVERIFY(port > 0);
        home.writeProfile({{"deployment/listenInterfaces", QString("127.0.0.1:%1").arg(port)},
                           {"cacheLocation", home.path() + "/movies"},
                           {"showHelp", "0"}});
        const QProcessEnvironment env = home.environment();
        const QString program = QStringLiteral(ZEBO_BINARY_DIR "/zebo");

        const auto ask = [&bus](const QString& name) {
            QDBusMessage call = QDBusMessage::createMethodCall("org.mpris.MediaPlayer2.zebo", "/org/mpris/MediaPlayer2",
                                                               "org.freedesktop.DBus.Properties", "Get");
            call << "org.mpris.MediaPlayer2.Player" << name;
            const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
            return reply.arguments().isEmpty() ? QVariant()
                                               : reply.arguments().first().value<QDBusVariant>().variant();
        };
        const auto playing = [&ask](const QString& hash) {
            const QVariantMap meta = qdbus_cast<QVariantMap>(ask("Metadata").value<QDBusArgument>());
            return ask("PlaybackStatus").toString() == "Playing"
                   && meta.value("mpris:trackid").value<QDBusObjectPath>().path() == "/tv/zebo/episode/" + hash;
        };
        const QString log = home.dataDir() + "/zebo.log";

        QProcess zebo;
        zebo.setProcessEnvironment(env);
        zebo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        zebo.start(program, {"magnet:?xt=urn:btih:" + first + "&dn=First"});
        QVERIFY(zebo.waitForStarted());
        seeder.connectTo(port);
        bool ok = QTest::qWaitFor([&] { return playing(first); }, 90000);
        if (!ok)
            qWarning().noquote() << readAll(log).right(4000);
        QVERIFY(ok);
        QVERIFY(readAll(log).contains("COMMAND : open|link|magnet:?xt=urn:btih:" + first));

        // A second start with a link: handed over, the second process ends at once.
        QProcess again;
        again.setProcessEnvironment(env);
        again.start(program, {"magnet:?xt=urn:btih:" + base32(second)});
        QVERIFY(again.waitForFinished(15000));
        QCOMPARE(again.exitStatus(), QProcess::NormalExit);
        QCOMPARE(again.exitCode(), 0);
        ok = QTest::qWaitFor([&] { return playing(second); }, 90000);
        if (!ok)
            qWarning().noquote() << readAll(log).right(4000);
        QVERIFY(ok);

        // Without an argument a second start stays silent and changes nothing.
        QProcess silent;
        silent.setProcessEnvironment(env);
        silent.start(program, QStringList());
        QVERIFY(silent.waitForFinished(15000));
        QCOMPARE(silent.exitCode(), 0);
        QVERIFY(silent.readAll().isEmpty());
        QVERIFY(playing(second));

        zebo.terminate();
        QVERIFY(zebo.waitForFinished(15000));
        QCOMPARE(zebo.exitCode(), 0);
    }
};

ZEBO_TEST_MAIN(TestLinks)
#include "tst_links.moc"
