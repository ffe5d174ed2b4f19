/*
 * Drives the back end with text commands such as "search|start|myshow|7|2018.07.15|0" and judges
 * the outcome from what it leaves behind: result rows, search status, playback's pending hash, the
 * web server's request list and the command log. A last field of 0 ends with a list to choose
 * from, while 1 goes on to play a hit by itself. Each test first fills the catalogue, the cached
 * list or the web routes, then sends the command and usually lets settle() run the event loop
 * before it checks. A few checks come straight after the command, because that part happens before
 * control returns.
 */
#include "TestMain.h"

#include "BackEndFixture.h"

#include "CommandLog.h"
#include "HttpServer.h"
#include "Seeder.h"
#include "backend/BackEnd.h"
#include "search/ReleaseName.h"
#include "storage/FileUtil.h"

#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QUrlQuery>

// Finding an episode's torrent: known hashes, cached lists, the web search and the page walk,
// against a loopback web server.
class TestSearch : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine* engine = nullptr;
    // Borrowed from the fixture in init(), as is the engine. cleanup() deletes only the web server
    // and the log, and leaves these two to fixture.stop().
    BackEnd* backEnd = nullptr;
    HttpServer* web = nullptr;
    BackEndFixture fixture;
    CommandLog* log = nullptr;
    // Forty digits, the length of a 20-byte info hash in hex. Having no letters, they read the
    // same after magnetPage() upper-cases them.
    const QString h1 = "1111111111111111111111111111111111111111";
    const QString h2 = "2222222222222222222222222222222222222222";
    const QString h3 = "3333333333333333333333333333333333333333";

    Search& search() { return backEnd->m_search; }
    QObject* root() { return engine->rootObjects().first(); }
    QStringList sceneLog() { return root()->property("m_log").toStringList(); }
    // One column of the result rows, in list order: 0 is the name, 1 the link, 2 the hash. value()
    // yields an empty string for a row that is too short, so a malformed row shows up as a failed
    // comparison and not as a crash.
    QStringList fields(int column)
    {
        QStringList out;
        for (const QStringList& r : qAsConst(search().m_results.m_entries))
            out << r.value(column);
        return out;
    }
    static QByteArray magnetPage(const QString& hash)
    {
        return ("<p><a href=\"magnet:?xt=urn:btih:" + hash.toUpper() + "&dn=x\">get</a></p>").toUtf8();
    }
    // Replaces the whole catalogue with one programme. The hashes map a date to an array of
    // "quality|hash|file name" strings; an empty object means that no hash is known and the search
    // has to look elsewhere.
    void catalogue(const QJsonObject& hashes)
    {
        backEnd->m_store.m_programs = QJsonArray{QJsonObject{{"id", "myshow"}, {"title", "My Show"}, {"hash", hashes}}};
    }
    // Waits until the queue is idle and the search has come to rest.
    void settle()
    {
        // qWaitFor keeps the event loop running, which the network replies need. On a timeout
        // QVERIFY2 returns from this helper only: the test is marked as failed, but its remaining
        // lines still run.
        QVERIFY2(QTest::qWaitFor([this] { return !search().isBusy() && backEnd->m_queue.lines().isEmpty() && backEnd->m_scripts.settled(); }, 5000),
                 "the search did not come to rest");
    }

private slots:
    // Qt Test calls this before each data row as well, so rows share no server, log or back end.
    void init()
    {
        log = new CommandLog;
        web = new HttpServer;
        QVERIFY(web->listen());
        // The port is known only once the server listens, and the address is stored before the
        // fixture starts, so the back end cannot come up with another one.
        QSettings().setValue("deployment/searchBase", web->base());
        QVERIFY(fixture.start());
        engine = fixture.engine;
        backEnd = fixture.backEnd;
        // A search needs this programme file besides the catalogue entry;
        // noProgrammeFileNoSearch() shows what happens without it. It can be written only now,
        // since the path comes from the running back end.
        saveJson(QJsonObject{{"id", "myshow"}, {"title", "My Show"}}, backEnd->m_pathProgram + "/myshow");
        root()->setProperty("m_log", QVariantList());
        // Drops whatever start-up caused, so that tests can count requests from zero and compare
        // the whole command log.
        web->requests.clear();
        CommandLog::clear();
    }
    void cleanup()
    {
        delete web;
        delete log;
        fixture.stop();
    }

    // How an episode from outside the catalogue is named: by the marks the result rows are
    // matched on.
    void releaseNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("episode");
        QTest::addColumn<QString>("date");
        // The six digits are year, month and day: 261213 becomes 2026.12.13.
        QTest::newRow("dotted release") << "런닝맨.E687.261213.720p-NEXT.mp4" << "런닝맨" << "687" << "2026.12.13";
        QTest::newRow("spaces, no quality") << "무한도전 E410 150102 HDTV" << "무한도전" << "410" << "2015.01.02";
        QTest::newRow("episode in words") << "나 혼자 산다 523회 231124.mkv" << "나 혼자 산다" << "523" << "2023.11.24";
        QTest::newRow("leading zeros") << "1박2일.E05.190407.1080p.mp4" << "1박2일" << "5" << "2019.04.07";
        // 99 is no month, so the digits are not taken as a date and the field stays empty.
        QTest::newRow("no date, six digits that are none") << "아는 형님.E300.999999.mp4" << "아는 형님" << "300" << "";
        QTest::newRow("date first") << "261213 런닝맨 E687" << "런닝맨" << "687" << "2026.12.13";
        QTest::newRow("nothing but a name") << "episode.mp4" << "episode" << "" << "";
        // Without any text besides the mark, the title falls back to the mark itself, while the
        // episode is still read from it.
        QTest::newRow("only marks") << "E12.mp4" << "E12" << "12" << "";
        QTest::newRow("a season's episode") << "Show.S01E02.720p.mp4" << "Show" << "2" << "";
        QTest::newRow("empty") << "" << "" << "" << "";
    }
    void releaseNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, episode);
        QFETCH(QString, date);
        const ReleaseName release = ReleaseName::parse(name);
        QCOMPARE(release.title, title);
        QCOMPARE(release.episode, episode);
        QCOMPARE(release.date, date);
    }

    void tags_data()
    {
        QTest::addColumn<QString>("episode");
        QTest::addColumn<QString>("combined");
        QTest::addColumn<QString>("tag");
        // Tags are padded to two digits, so 5 gives E05, while 410 keeps its three.
        QTest::newRow("5") << "5" << "5" << "E05";
        QTest::newRow("12") << "12" << "12" << "E12";
        QTest::newRow("410") << "410" << "410" << "E410";
        // Counting in pairs 1-2, 3-4 and so on, 23-24 is the twelfth pair, hence E12. By the same
        // count 1-2 is the first.
        QTest::newRow("23-24") << "23-24" << "12" << "E12";
        QTest::newRow("1-2") << "1-2" << "1" << "E01";
        QTest::newRow("with a dot") << "5.5" << "5.5" << "E5.5";
        // With no number before the dash this is not a pair for addE(), which keeps the text as it
        // is, although filterCombined() still answers 1.
        QTest::newRow("leading dash") << "-3" << "1" << "E-3";
    }
    void tags()
    {
        QFETCH(QString, episode);
        QFETCH(QString, combined);
        QFETCH(QString, tag);
        QCOMPARE(Search::filterCombined(episode), combined);
        QCOMPARE(Search::addE(episode), tag);
    }

    void queryAndOverlay()
    {
        catalogue({});
        web->route("/search", QByteArray());
        backEnd->command("search|start|myshow|7|2018.07.15|0");
        // Title in upper case, date shortened from 2018.07.15 to 180715, then the padded episode
        // tag. Nothing has waited yet, so the query and the overlay commands below must be ready
        // when the command returns.
        QCOMPARE(search().query(), QString("magnet:?xt=urn:btih:+MY+SHOW+180715+E07"));
        // Text B lines stay out of the dispatcher's log; the overlay got it.
        QVERIFY(sceneLog().contains("setTextB:MY SHOW 7회 7월 15일"));
        QVERIFY(CommandLog::lines().contains("busy|setActionOk|{connect}"));
        QVERIFY(CommandLog::lines().contains("busy|start|search"));
        settle();
        QCOMPARE(web->requests.value(0), QString("/search?q=magnet:?xt=urn:btih:+MY+SHOW+180715+E07"));
        // query() is built anew from the fields on each call. A fractional episode number is left
        // out of it, and only title and date remain.
        search().m_episode = "5.5";
        QCOMPARE(search().query(), QString("magnet:?xt=urn:btih:+MY+SHOW+180715"));
    }

    void resultsAreRanked()
    {
        QFile page(QStringLiteral(ZEBO_TEST_DATA "/results.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        // The server's port differs between runs, so the stored page carries the word PORT where
        // the number belongs.
        web->route("/search", page.readAll().replace("PORT", QByteArray::number(web->port())));
        // A combined file of other episodes, and a two-field element, are left out.
        catalogue({{"2018.07.15", QJsonArray{"1080|" + h1 + "|My.Show.1080p.mp4", "0720|" + h2 + "|My.Show.720p.mp4",
                                             "0720|" + h3 + "|My.Show.E05-06.mp4", "0360|" + h3,
                                             "0720|" + h1 + "|second-720.mp4"}}});
        backEnd->command("search|start|myshow|7|2018.07.15|0");
        settle();
        // Catalogue rows come before web rows, and within both groups 720 leads, followed by 1080,
        // 360 and HDTV. Of the two 0720 entries the later one ends up first.
        QCOMPARE(fields(0), (QStringList{"second-720.mp4", "My.Show.720p.mp4", "My.Show.1080p.mp4",
                                         "MYSHOW180715E07720P", "MYSHOW180715E071080P", "MYSHOW180715E07360P",
                                         "MYSHOW180715E07HDTV"}));
        // h1 appears twice: rows with the same hash but different names are not merged.
        QCOMPARE(fields(2).mid(0, 3), (QStringList{h1, h2, h1}));
        QCOMPARE(fields(1).at(3), web->base() + "/p720?a=1");
        QVERIFY(!fields(1).join(" ").contains("thepiratebay"));
        QVERIFY(CommandLog::lines().contains("busy|setTextA|_SelectFile_"));
    }

    void combinedEpisodeNeedsItsTag()
    {
        // Episode 23-24 is matched by its pair tag E12 or by the literal 23-24. The E07 row has
        // the right title and date, yet must be dropped.
        web->route("/search", QByteArray("<div class=\"r\"><a href=\"/url?q=http://h/a&amp;\">MY SHOW 180715 E07 720p</a>"
                                         "<div class=\"r\"><a href=\"/url?q=http://h/b&amp;\">MY SHOW 180715 E12 720p</a>"
                                         "<div class=\"r\"><a href=\"/url?q=http://h/c&amp;\">MY SHOW 180715 23-24회 720p</a>"));
        catalogue({});
        backEnd->command("search|start|myshow|23-24|2018.07.15|0");
        settle();
        QCOMPARE(fields(1), (QStringList{"http://h/b", "http://h/c"}));
    }

    void knownHashes_data()
    {
        QTest::addColumn<QStringList>("playLog");
        QTest::addColumn<QJsonObject>("hashes");
        QTest::addColumn<QString>("expected");
        const QJsonObject both{{"2018.07.15", QJsonArray{"1080|" + h1 + "|a.mp4", "0720|" + h2 + "|b.mp4"}}};
        const QJsonObject only1080{{"2018.07.15", QJsonArray{"1080|" + h1 + "|a.mp4"}}};
        // Enough to play from, although the same short form is left out of the list in
        // resultsAreRanked().
        const QJsonObject twoFields{{"2018.07.15", QJsonArray{"0720|" + h3}}};
        QTest::newRow("0720 preferred") << QStringList{} << both << h2;
        QTest::newRow("only 1080") << QStringList{} << only1080 << h1;
        QTest::newRow("two fields are enough here") << QStringList{} << twoFields << h3;
        // The first three fields are programme, episode and hash. A complete entry of eight fields
        // beats the catalogue, so h3 is expected although the catalogue offers h2.
        QTest::newRow("play log first") << QStringList{"myshow", "7", h3, "d", "t", "0", "/f", "t"} << both << h3;
        // One field short: the entry is passed over and the choice falls back to the catalogue's
        // 0720 hash.
        QTest::newRow("seven fields not used") << QStringList{"myshow", "7", h3, "d", "t", "0", "/f"} << both << h2;
    }
    void knownHashes()
    {
        QFETCH(QStringList, playLog);
        QFETCH(QJsonObject, hashes);
        QFETCH(QString, expected);
        if (!playLog.isEmpty())
            backEnd->m_playLog.m_entries.append(playLog);
        catalogue(hashes);
        backEnd->command("search|start|myshow|7|2018.07.15|1");
        // No settle() before this: a known hash is handed to playback within the command itself.
        QCOMPARE(backEnd->m_playback.pendingHash(), expected);
        QCOMPARE(backEnd->m_playback.status(), QString("connecting"));
        QVERIFY(backEnd->m_torrent.contains(expected));
        QVERIFY(web->requests.isEmpty());
    }

    void invalidKnownHashFailsAtOnce()
    {
        // Six letters plus the 34 remaining digits of h1 keep the length at 40, so only the
        // upper-case letters can make this hash invalid.
        catalogue({{"2018.07.15", QJsonArray{"0720|ABCDEF" + h1.mid(6) + "|a.mp4"}}});
        backEnd->command("search|start|myshow|7|2018.07.15|1");
        settle();
        QCOMPARE(search().m_status, QString("noresults"));
        // The message stays, with its close button alone, until the user closes it.
        const QStringList lines = CommandLog::lines();
        // indexOf() gives -1 for a missing line, hence the check before the position is used as
        // the start of the next searches.
        const int said = int(lines.indexOf("busy|setTextA|_NoFile_"));
        QVERIFY(said >= 0);
        QVERIFY(lines.indexOf("busy|start|message", said) > said);
        QVERIFY(!lines.mid(said).contains("busy|stop"));
        QVERIFY(web->requests.isEmpty());
        QVERIFY(backEnd->m_playback.pendingHash().isEmpty());
    }

    void cachedListLifetime_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("reused");
        // The limit is 600 seconds. The rows sit one second to either side of it, so the first one
        // has about a second to get from stamping the file to reading it.
        QTest::newRow("599 s") << 599 << true;
        QTest::newRow("601 s") << 601 << false;
    }
    void cachedListLifetime()
    {
        QFETCH(int, age);
        QFETCH(bool, reused);
        catalogue({});
        web->route("/search", QByteArray());
        const QString path = backEnd->m_pathGoogle + "/myshow_7";
        QFile list(path);
        QVERIFY(list.open(QIODevice::WriteOnly));
        // A cached row is name, link and hash separated by tabs; the hash is still empty here. The
        // file is named after programme and episode.
        list.write("CACHED\thttp://x/\t\n");
        list.flush(); // a later flush would stamp the file with the current time again
        list.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime);
        list.close();
        backEnd->command("search|start|myshow|7|2018.07.15|0");
        settle();
        QCOMPARE(web->requests.contains("/search?q=magnet:?xt=urn:btih:+MY+SHOW+180715+E07"), !reused);
        QCOMPARE(fields(0).contains("CACHED"), reused);
    }

    void pageWalk_data()
    {
        QTest::addColumn<QByteArrayList>("pages");
        QTest::addColumn<QString>("played");
        QTest::newRow("third page") << QByteArrayList{"no magnet", "", magnetPage(h3)} << h3;
        QTest::newRow("all fail") << QByteArrayList{"no magnet", "", "still none"} << QString();
    }
    void pageWalk()
    {
        QFETCH(QByteArrayList, pages);
        QFETCH(QString, played);
        catalogue({});
        QByteArray results;
        // The three rows differ only in their final number, so they rank alike and should be
        // visited in page order.
        for (int i = 0; i < 3; ++i)
            results += "<div class=\"r\"><a href=\"/url?q=" + web->base().toUtf8() + "/page" + QByteArray::number(i)
                       + "&amp;\">MY SHOW 180715 E07 720p " + QByteArray::number(i) + "</a></div>";
        web->route("/search", results);
        web->route("/page0", pages.at(0));
        web->route("/page1", pages.at(1), 500); // fails at the network level: no magnet either
        web->route("/page2", pages.at(2));
        backEnd->command("search|start|myshow|7|2018.07.15|1");
        // The walk ends in one of these two states, so waiting for either serves both data rows.
        QVERIFY(QTest::qWaitFor([this] { return search().m_status == "found" || search().m_status == "noresults"; }, 5000));
        settle();
        // mid(1) skips the search request itself. Each page must be asked for once and in order,
        // with the failed one not ending the walk.
        QCOMPARE(web->requests.mid(1), (QStringList{"/page0", "/page1", "/page2"}));
        if (played.isEmpty()) {
            QCOMPARE(search().m_status, QString("noresults"));
            QVERIFY(CommandLog::lines().contains("busy|setTextA|_NoFile_"));
        } else {
            QCOMPARE(backEnd->m_playback.pendingHash(), played);
            QVERIFY(CommandLog::lines().contains("busy|setTextA|_Connecting_"));
            // The hash is kept in the list for the next ten minutes.
            QCOMPARE(search().m_results.m_entries.at(2).at(2), played);
            // Read back from disk through a separate object, which proves that the hash was
            // written and not just set in memory.
            ListFile stored;
            stored.init(backEnd->m_pathGoogle + "/myshow_7", 1024);
            stored.load();
            QCOMPARE(stored.m_entries.at(2).at(2), played);
        }
    }

    // Records whose hash column is filled but invalid are stepped over in a loop: a hostile
    // list of any length neither recurses nor overflows the stack. Lists read from disk are
    // bounded.
    void longListOfBadHashes()
    {
        catalogue({});
        // The length is right but z is no hex digit. The links are empty too, so there is no page
        // to fetch in place of the bad hash.
        const QString bad(40, QLatin1Char('z'));
        QByteArray cached;
        for (int i = 0; i < 5000; ++i)
            cached += "FILE " + QByteArray::number(i) + "\t\t" + bad.toUtf8() + "\n";
        QFile list(backEnd->m_pathGoogle + "/myshow_7");
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(cached);
        list.close();
        backEnd->command("search|start|myshow|7|2018.07.15|1");
        settle();
        QVERIFY(search().m_results.m_entries.size() <= 1024);
        QCOMPARE(search().m_status, QString("noresults"));

        QList<QStringList> many;
        for (int i = 0; i < 300000; ++i)
            many.append({"f", QString(), bad});
        // Set in memory, these 300000 rows get round the bound on lists read from disk. setPage(0)
        // puts the walk back at the first row, and since nothing is fetched, the status is final
        // when getPage() returns.
        search().m_results.m_entries = many;
        search().setPage(0);
        search().getPage();
        QCOMPARE(search().m_status, QString("noresults"));
        QVERIFY(web->requests.isEmpty());
    }

    void userPicksAResult()
    {
        catalogue({});
        web->route("/search", ("<div class=\"r\"><a href=\"/url?q=" + web->base() + "/a&amp;\">MY SHOW 180715 E07 720p A</a>"
                               "<div class=\"r\"><a href=\"/url?q=" + web->base() + "/b&amp;\">MY SHOW 180715 E07 720p B</a>").toUtf8());
        web->route("/b", magnetPage(h2));
        backEnd->command("search|start|myshow|7|2018.07.15|0");
        settle();
        // With a last field of 0 the search stops at the list: no page is opened before the user
        // chooses.
        QCOMPARE(web->requests.size(), 1);
        // The index counts from zero, so 1 is the second row, whose page is /b.
        backEnd->command("search|get|1");
        settle();
        QCOMPARE(web->requests.last(), QString("/b"));
        QCOMPARE(backEnd->m_playback.pendingHash(), h2);
    }

    // A scraped magnet link whose hash is base32 and which names a tracker: the episode's torrent
    // is the hash's, and it announces to that tracker (a loopback one that hands out no peer).
    void scrapedMagnetKeepsItsTracker()
    {
        catalogue({});
        HttpServer tracker;
        QVERIFY(tracker.listen());
        tracker.route("/announce", Seeder::trackerReply(QString(), 0));
        // RFC 4648 base32 of the hash's 20 bytes.
        const QByteArray bytes = QByteArray::fromHex("0123456789abcdef0123456789abcdef01234567");
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
        QByteArray base32;
        // 160 bits make exactly 32 groups of five, so no padding is needed. Bits are taken from
        // the highest down and may span two bytes: the bytes 01 23 start with 00000, giving A,
        // then 00100, which is 4 and gives E.
        for (int bit = 0; bit < bytes.size() * 8; bit += 5) {
            int value = 0;
            for (int i = 0; i < 5; ++i)
                value = (value << 1) | ((bytes.at((bit + i) / 8) >> (7 - (bit + i) % 8)) & 1);
            base32 += alphabet[value];
        }
        QCOMPARE(base32.size(), 32);
        // The address travels as a value inside the magnet link, so its own colons and slashes
        // have to be encoded.
        const QByteArray announce = QUrl::toPercentEncoding(tracker.base() + "/announce");
        web->route("/search", ("<div class=\"r\"><a href=\"/url?q=" + web->base() + "/a&amp;\">MY SHOW 180715 E07 720p</a>").toUtf8());
        web->route("/a", "<p><a href=\"magnet:?xt=urn:btih:" + base32 + "&amp;dn=My.Show.E07&amp;tr=" + announce + "\">get</a></p>");
        backEnd->command("search|start|myshow|7|2018.07.15|1");
        const QString hash = QString::fromLatin1(bytes.toHex());
        QTRY_COMPARE_WITH_TIMEOUT(backEnd->m_playback.pendingHash(), hash, 10000);
        const auto announced = [&] {
            for (const QString& request : qAsConst(tracker.requests)) {
                // info_hash is 20 raw bytes, not text. Keeping the query encoded until
                // fromPercentEncoding() prevents bytes such as 0x89 from being altered by a
                // conversion to characters.
                const QUrlQuery query(QUrl(request).query(QUrl::FullyEncoded));
                const QByteArray infoHash = QByteArray::fromPercentEncoding(query.queryItemValue("info_hash", QUrl::FullyEncoded).toLatin1());
                if (request.startsWith("/announce?") && infoHash == bytes)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(announced(), 30000);
    }

    void remoteSenderMode()
    {
        root()->setProperty("m_rm", true);
        catalogue({});
        web->route("/search", ("<div class=\"r\"><a href=\"/url?q=" + web->base() + "/a&amp;\">MY SHOW 180715 E07 720p</a>").toUtf8());
        web->route("/a", magnetPage(h2));
        backEnd->command("search|start|myshow|7|2018.07.15|1");
        settle();
        // In this mode the hash goes out in a command instead of to the local torrent and
        // playback. Unlike in pageWalk(), the row's hash column stays empty.
        QVERIFY(CommandLog::lines().contains("remote|show|" + h2 + "|myshow|7|2018.07.15"));
        QCOMPARE(search().m_results.m_entries.at(0).at(2), QString());
        QVERIFY(!backEnd->m_torrent.contains(h2));
        QVERIFY(backEnd->m_playback.pendingHash().isEmpty());
    }

    void alreadyStreaming()
    {
        backEnd->m_playback.setStreamingForTest(h1);
        backEnd->find("_MAIN_TAB_")->setProperty("m_currentIndex", 4);
        // The hash passed in is the one already streaming, so the search only returns to the first
        // tab, resumes the video and closes the busy overlay; the torrent is not added again.
        search().start("myshow", "7", "2018.07.15", true, h1);
        settle();
        QCOMPARE(backEnd->getProperty("_MAIN_TAB_", "m_currentIndex").toInt(), 0);
        QVERIFY(sceneLog().contains("playVideo:"));
        QVERIFY(!backEnd->m_torrent.contains(h1));
        QVERIFY(CommandLog::lines().contains("busy|stop"));
    }

    void newSearchStopsTheOldRequest()
    {
        catalogue({});
        HttpServer::Response hang;
        hang.hang = true;
        web->route("/search", hang);
        backEnd->command("search|start|myshow|7|2018.07.15|0");
        // The first request must have reached the server before the second search starts, or the
        // count of two below would not be certain.
        QTRY_COMPARE(web->requests.size(), 1);
        saveJson(QJsonObject{{"id", "other"}, {"title", "Other"}}, backEnd->m_pathProgram + "/other");
        web->route("/search", QByteArray("<div class=\"r\"><a href=\"/url?q=http://h/x&amp;\">OTHER 180715 E01 720p</a>"));
        backEnd->command("search|start|other|1|2018.07.15|0");
        settle();
        QCOMPARE(web->requests.size(), 2);
        QCOMPARE(search().m_id, QString("other"));
        // Only the second search's row may be present, with nothing left over from the one that
        // was cut off.
        QCOMPARE(fields(1), QStringList{"http://h/x"});
    }

    void noProgrammeFileNoSearch()
    {
        backEnd->command("search|start|nothere|7|2018.07.15|1");
        // The log was cleared in init(), so it may hold the command itself and nothing else: not
        // even the busy overlay opens.
        QVERIFY(CommandLog::lines() == QStringList{"search|start|nothere|7|2018.07.15|1"});
    }
};

ZEBO_TEST_MAIN(TestSearch)
#include "tst_search.moc"
