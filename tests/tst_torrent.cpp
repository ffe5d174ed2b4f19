#include "TestMain.h"

#include "CommandLog.h"
#include "DhtNode.h"
#include "HttpServer.h"
#include "Seeder.h"
#include "backend/BackEnd.h"
#include "stream/torrent/TorrentHandles.h"
#include "stream/torrent/VideoFiles.h"
#include "deployment/Deployment.h"
#include "storage/FileUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QSettings>

#include <libtorrent/session.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>

// The BitTorrent engine against a real seeding session on loopback.
class TestTorrent : public QObject
{
    Q_OBJECT

    QTemporaryDir* seedDir = nullptr;
    QTemporaryDir* movies = nullptr;
    QQmlApplicationEngine* engine = nullptr;
    BackEnd* backEnd = nullptr;
    CommandLog* commands = nullptr;

    void startBackEnd()
    {
        engine = new QQmlApplicationEngine;
        engine->load(QUrl::fromLocalFile(QStringLiteral(ZEBO_TEST_DATA "/scene.qml")));
        QVERIFY(!engine->rootObjects().isEmpty());
        backEnd = new BackEnd(engine);
        CommandLog::follow(backEnd);
        QVERIFY(backEnd->m_torrent.isRunning());
        QTRY_VERIFY(backEnd->m_torrent.listenPort() > 0);
        // The start-up script request fails at once (nothing listens there), and what that
        // brings has run.
        QTRY_VERIFY(backEnd->m_queue.lines().isEmpty() && backEnd->m_scripts.settled());
        CommandLog::clear();
    }

    void stopBackEnd()
    {
        delete backEnd;
        backEnd = nullptr;
        delete engine;
        engine = nullptr;
    }

    Torrent& torrent() { return backEnd->m_torrent; }
    QString resumeDir() const { return backEnd->m_pathResume; }
    QObject* root() { return engine->rootObjects().first(); }

    // A torrent of a directory with a small and a larger file.
    QString seedEpisode(Seeder& seeder, qint64 size = 3 * 1024 * 1024 + 1234)
    {
        const QString dir = seedDir->path() + "/show";
        Seeder::makeFile(dir + "/a-notes.txt", 1000, 7);
        Seeder::makeFile(dir + "/b-episode.mp4", size, 8);
        return seeder.seed(dir, 256 * 1024);
    }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    Playback& playback() { return backEnd->m_playback; }

    // Makes hash the pending torrent, as a find does before adding it.
    void pend(const QString& hash, const QString& status = "connecting")
    {
        playback().setPendingForTest({hash, "runningman", "410", QString()}, status);
    }

private slots:
    // The player bar lists a torrent's video files as a person counts episodes.
    void naturalOrder_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("numbers by value") << QStringList{"Show.E10.mp4", "Show.E2.mp4", "Show.E1.mp4"}
                                          << QStringList{"Show.E1.mp4", "Show.E2.mp4", "Show.E10.mp4"};
        QTest::newRow("case ignored") << QStringList{"b/show.e02.mkv", "B/Show.E01.mkv"}
                                      << QStringList{"B/Show.E01.mkv", "b/show.e02.mkv"};
        QTest::newRow("parts") << QStringList{"Part 11.ts", "Part 9.ts"} << QStringList{"Part 9.ts", "Part 11.ts"};
    }
    void naturalOrder()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, sorted);
        QList<VideoFiles::File> files;
        for (int i = 0; i < paths.size(); ++i)
            files.append({i, paths.at(i), 1});
        VideoFiles::sortNaturally(files);
        QStringList order;
        for (const VideoFiles::File& f : files)
            order << f.path;
        QCOMPARE(order, sorted);
    }
    void init()
    {
        commands = new CommandLog;
        seedDir = new QTemporaryDir;
        movies = new QTemporaryDir;
        QSettings().setValue("cacheLocation", movies->path());
    }

    void cleanup()
    {
        stopBackEnd();
        delete seedDir;
        delete movies;
        delete commands;
        TestProfile::resetSettings();
        removeDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    }

    // The internet profile keeps the DHT's view of the network its own and dials no privileged
    // port; the loopback swarm, all on one address, needs the address checks off.
    void sessionHardening_data()
    {
        QTest::addColumn<bool>("localSwarm");
        QTest::newRow("internet") << false;
        QTest::newRow("local swarm") << true;
    }
    void sessionHardening()
    {
        QFETCH(bool, localSwarm);
        QSettings().setValue("deployment/localSwarm", localSwarm);
        startBackEnd();
        const lt::settings_pack pack = TorrentHandles::session(torrent())->get_settings();
        QCOMPARE(pack.get_bool(lt::settings_pack::dht_restrict_routing_ips), !localSwarm);
        QCOMPARE(pack.get_bool(lt::settings_pack::dht_restrict_search_ips), !localSwarm);
        QCOMPARE(pack.get_bool(lt::settings_pack::dht_enforce_node_id), !localSwarm);
        QVERIFY(pack.get_bool(lt::settings_pack::no_connect_privileged_ports));
    }

    // The deployment's tracker hears of the data server's own torrents only: a magnet link
    // from outside is never announced there.
    void outsideLinkNotAnnouncedToDeploymentTracker()
    {
        HttpServer tracker;
        QVERIFY(tracker.listen());
        QSettings().setValue("deployment/trackers", tracker.base() + "/announce");
        startBackEnd();
        const QString outside(40, QLatin1Char('a'));
        const QString published(40, QLatin1Char('b'));
        backEnd->m_store.m_programs = QJsonArray{QJsonObject{
            {"id", "show"}, {"hash", QJsonObject{{"2024.01.01", QJsonArray{"0720|" + published + "|1"}}}}}};
        backEnd->command("open|link|magnet:?xt=urn:btih:" + outside + "&dn=Outside");
        QVERIFY(torrent().contains(outside));
        backEnd->command("torrent|add|" + published);
        QVERIFY(torrent().contains(published));

        const auto announced = [&tracker](const QString& hash) {
            for (const QString& request : qAsConst(tracker.requests)) {
                const QString query = request.section(QLatin1Char('?'), 1);
                for (const QString& item : query.split(QLatin1Char('&'))) {
                    if (item.startsWith("info_hash=")
                        && QByteArray::fromPercentEncoding(item.mid(10).toLatin1()).toHex() == hash.toLatin1())
                        return true;
                }
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(announced(published), 20000);
        QVERIFY2(!announced(outside), qPrintable(tracker.requests.join('\n')));
    }

    void magnetToHandOverAndResume()
    {
        Seeder seeder;
        const QString hash = seedEpisode(seeder);
        QCOMPARE(hash.size(), 40);
        startBackEnd();

        // The library's tick is fine only while something downloads.
        const auto tickMs = [this] {
            return TorrentHandles::session(torrent())->get_settings().get_int(lt::settings_pack::tick_interval);
        };
        QCOMPARE(tickMs(), 1000);
        const QString save = backEnd->m_pathCache + "/" + hash;
        playback().found({hash, "runningman", "410", "런닝맨"}, false);
        QVERIFY(torrent().contains(hash));
        QTRY_COMPARE(tickMs(), 100);
        QCOMPARE(playback().status(), QString("connecting"));
        QVERIFY(playback().dhtCheckPending());
        seeder.connectTo(torrent().listenPort());

        QTRY_COMPARE_WITH_TIMEOUT(playback().streamHash(), hash, 20000);
        QCOMPARE(playback().pendingHash(), QString());
        QCOMPARE(playback().status(), QString("finished"));
        QCOMPARE(root()->findChild<QObject*>("_MAIN_TAB_")->property("m_currentIndex").toInt(), 0);
        // While it connects the overlay counts the peers it is connected to (the seeder dials in
        // before it sends the metadata); then the hand-over. The monitor asks for the programme
        // page while its own line runs, so on an idle queue that request comes before the
        // closing "busy|stop". (The cache page's refresh when a torrent completes its wanted
        // pieces may come in between, at any point.)
        QStringList lines = CommandLog::lines();
        lines.removeAll("update|cache");
        QCOMPARE(lines,
                 (QStringList{"busy|setTextA|_Connecting_", "busy|setImage|wifi.svg",
                              "busy|setTextA|_Connecting_ · 피어 1개", "eject", "torrent|remove||0",
                              "monitor|" + hash + "|runningman|410|1", "update|program|runningman|410",
                              "busy|stop"}));

        const lt::torrent_handle handle = TorrentHandles::find(torrent(), hash);
        QVERIFY(handle.is_valid());
        const int largest = TorrentHandles::largestFile(handle);
        QCOMPARE(QString::fromStdString(std::string(
                     handle.torrent_file()->files().file_name(lt::file_index_t(largest)))),
                 QString("b-episode.mp4"));
        QVERIFY(!(handle.flags() & lt::torrent_flags::auto_managed));
        QVERIFY(handle.flags() & lt::torrent_flags::sequential_download);

        QTRY_VERIFY_WITH_TIMEOUT(torrent().isComplete(hash), 30000);
        QTRY_COMPARE(tickMs(), 1000);
        QCOMPARE(read(save + "/show/b-episode.mp4"), read(seedDir->path() + "/show/b-episode.mp4"));
        // The finished torrent wrote its resume data.
        QTRY_VERIFY(QFile::exists(resumeDir() + "/" + hash));

        // Added again in a fresh session: resume data, so the metadata is there at once.
        stopBackEnd();
        QVERIFY(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                              + "/resume/session.state"));
        startBackEnd();
        QCOMPARE(torrent().addByHash(hash.toUpper(), save), 2);
        QCOMPARE(TorrentHandles::largestFile(TorrentHandles::find(torrent(), hash)), largest);
        // Already in the session: 1, and the resume file is left alone.
        const QByteArray resume = read(resumeDir() + "/" + hash);
        QCOMPARE(torrent().addByHash(hash, save), 1);
        QCOMPARE(read(resumeDir() + "/" + hash), resume);
        // The resume data may have been saved before the last piece came (the stream holds
        // pieces back, and a finished torrent saves as it finishes): the seeder serves the rest.
        seeder.connectTo(torrent().listenPort());
        QTRY_VERIFY_WITH_TIMEOUT(torrent().isComplete(hash), 20000);
    }

    void corruptResumeStartsOver()
    {
        Seeder seeder;
        const QString hash = seedEpisode(seeder, 600 * 1024);
        startBackEnd();
        QFile garbage(resumeDir() + "/" + hash);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("d8:info-hash20:not really bencode");
        garbage.close();

        pend(hash);
        QCOMPARE(torrent().addByHash(hash, backEnd->m_pathCache + "/" + hash), 1);
        seeder.connectTo(torrent().listenPort());
        QTRY_COMPARE_WITH_TIMEOUT(playback().streamHash(), hash, 20000);
        QVERIFY(CommandLog::lines().contains("monitor|" + hash + "|runningman|410|1"));
        QTRY_VERIFY_WITH_TIMEOUT(torrent().isComplete(hash), 20000);
    }

    void removeWithFilesAndHashRules()
    {
        Seeder seeder;
        const QString hash = seedEpisode(seeder, 300 * 1024);
        startBackEnd();
        backEnd->command("torrent|add|" + hash);
        seeder.connectTo(torrent().listenPort());
        const QString dir = backEnd->m_pathCache + "/" + hash;
        QTRY_VERIFY_WITH_TIMEOUT(torrent().isComplete(hash), 20000);
        QVERIFY(QFileInfo(dir + "/show/b-episode.mp4").isFile());

        // Hashes of another length are ignored everywhere.
        const auto count = [this] { return TorrentHandles::session(torrent())->get_torrents().size(); };
        QCOMPARE(count(), size_t(1));
        backEnd->command("torrent|add|abc");
        QCOMPARE(torrent().addByHash(hash.left(39), dir), 0);
        playback().setStreamingForTest(hash.left(38));
        backEnd->command("torrent|remove|" + hash.left(38) + "|1");
        QCOMPARE(playback().streamHash(), hash.left(38));
        QCOMPARE(count(), size_t(1));

        playback().setStreamingForTest(hash);
        pend(QString(40, QLatin1Char('e')));
        backEnd->command("torrent|remove|" + playback().pendingHash() + "|0");
        QCOMPARE(playback().pendingHash(), QString());
        backEnd->command("torrent|remove|" + hash + "|1");
        QCOMPARE(playback().streamHash(), QString());
        QCOMPARE(count(), size_t(0));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir), 10000);
    }

    void searchCancelDropsThePendingTorrent()
    {
        startBackEnd();
        const QString hash = "0123456789abcdef0123456789abcdef01234567";
        pend(hash);
        QCOMPARE(torrent().addByHash(hash, backEnd->m_pathCache + "/" + hash), 1);
        backEnd->command("search|cancel");
        QCOMPARE(playback().pendingHash(), QString());
        QCOMPARE(playback().status(), QString("finished"));
        QVERIFY(!TorrentHandles::find(torrent(), hash).is_valid());
    }

    void watchdogReAdds_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("readded");
        QTest::newRow("connecting") << "connecting" << true;
        QTest::newRow("finished") << "finished" << false;
    }

    void watchdogReAdds()
    {
        QFETCH(QString, status);
        QFETCH(bool, readded);
        startBackEnd();
        const QString hash = "0123456789abcdef0123456789abcdef01234567";
        QFile resume(resumeDir() + "/" + hash);
        QVERIFY(resume.open(QIODevice::WriteOnly));
        resume.write("stale");
        resume.close();

        pend(hash, status);
        torrent().addByHash(hash, backEnd->m_pathCache + "/" + hash);
        // No DHT router is configured, so no lookup ever starts.
        if (readded) {
            QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(resumeDir() + "/" + hash), 15000);
        } else {
            // The check has run (its timer is single-shot and a re-add would restart it).
            QTRY_VERIFY_WITH_TIMEOUT(!playback().dhtCheckPending(), 15000);
            QVERIFY(QFile::exists(resumeDir() + "/" + hash));
        }
        QCOMPARE(playback().pendingHash(), hash);
        QVERIFY(TorrentHandles::find(torrent(), hash).is_valid());
        QCOMPARE(playback().dhtCheckPending(), readded);
    }

    void dhtLookupsOnLoopback()
    {
        DhtNode node;
        QTRY_VERIFY(node.port() > 0);
        QSettings().setValue("deployment/dhtRouters", node.address());
        startBackEnd();

        const QString other = "00000000000000000000000000000000000000aa";
        const QString hash = "00000000000000000000000000000000000000bb";

        // Lookups for a hash that is not the pending one change nothing.
        pend(other);
        torrent().addByHash(hash, backEnd->m_pathCache + "/" + hash);
        // The lookup for it has been seen, and ignored.
        QTRY_VERIFY_WITH_TIMEOUT(CommandLog::messages().contains("DHT_OUTGOING_GET_PEERS_ALERT " + hash), 15000);
        QCOMPARE(playback().lookups(), 0);

        pend(hash);
        torrent().addByHash(hash, backEnd->m_pathCache + "/" + hash);
        QTRY_VERIFY_WITH_TIMEOUT(playback().lookups() > 0, 15000);
        QVERIFY(!playback().dhtCheckPending());
        // Lookups are no peers: the overlay never counts them (a peer the node hands out may be
        // counted, as a peer).
        for (const QString& line : CommandLog::starting("busy|setTextA|_Connecting_"))
            QVERIFY2(line == "busy|setTextA|_Connecting_" || line.startsWith("busy|setTextA|_Connecting_ · 피어 "),
                     qPrintable(line));
    }

    void catalogueAndUpgradeHashes()
    {
        Seeder seeder;
        QByteArray data = qCompress(
            QJsonDocument(QJsonArray{QJsonObject{{"id", "a"}, {"title", "에이"}}}).toJson());
        for (char& c : data)
            c ^= char(Deployment::catalogueMask());
        const QString path = seedDir->path() + "/p.data";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        const QString hash = seeder.seed(path, 16 * 1024);
        startBackEnd();

        torrent().programHash = hash;
        torrent().upgradeHash = hash;
        backEnd->m_upgrade.m_version = "1.0";
        QCOMPARE(torrent().addByHash(hash, backEnd->m_pathDownload), 1);
        seeder.connectTo(torrent().listenPort());
        QTRY_COMPARE_WITH_TIMEOUT(backEnd->m_store.m_programs.size(), 1, 20000);
        QCOMPARE(backEnd->m_store.m_programs.at(0).toObject().value("title").toString(), QString("에이"));
        QTRY_VERIFY(root()->property("m_log").toStringList().contains("upgrade:1.0"));
    }

    void garbageSessionState()
    {
        const QString resume =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/resume";
        QDir().mkpath(resume);
        QFile state(resume + "/session.state");
        QVERIFY(state.open(QIODevice::WriteOnly));
        state.write("d3:dhtd5:nodesl");
        state.close();
        startBackEnd();
        stopBackEnd();
        QVERIFY(read(resume + "/session.state").startsWith("d"));
        QVERIFY(read(resume + "/session.state") != QByteArray("d3:dhtd5:nodesl"));
    }
};

ZEBO_TEST_MAIN(TestTorrent)
#include "tst_torrent.moc"
