/*
 * Sends text commands to a started back end and checks what they leave behind: play-log records,
 * JSON files in the history folder, QSettings keys and the lines in the scene's m_log property.
 * init() starts the fixture again for each test and puts an empty episode file and a saved
 * programme in place, so records and log lines start empty. A test that sends several commands
 * clears the log in between, because log lines are mostly compared as a whole. The window, range
 * and status tests call static functions with plain numbers and use nothing of the back end.
 */
#include "TestMain.h"

#include "BackEndFixture.h"

#include "backend/BackEnd.h"
#include "storage/FileUtil.h"
#include "stream/episode/Monitor.h"
#include "stream/episode/NowPlaying.h"

#include <QBitArray>
#include <QRegularExpression>
#include <QQmlApplicationEngine>
#include <QSettings>

// Play history and resume lines, and the monitor's window arithmetic.
class TestHistory : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine* engine = nullptr;
    // Taken from the fixture in init(), so it is valid between init() and cleanup() and is not
    // deleted here.
    BackEnd* backEnd = nullptr;
    BackEndFixture fixture;
    QString video;
    // Forty lower-case hex digits, the length of a SHA-1 info-hash. The case matters to
    // lastNeedsAWholeHash(), which stores the upper-case form.
    const QString hash = "0123456789abcdef0123456789abcdef01234567";

    QObject* root() { return engine->rootObjects().first(); }
    QStringList log() { return root()->property("m_log").toStringList(); }
    void clearLog() { root()->setProperty("m_log", QVariantList()); }
    // Returns a reference, so tests can append records directly, without a command, and see later
    // changes made by the back end.
    QList<QStringList>& records() { return backEnd->m_playLog.m_entries; }
    // Builds a play command: file, hash, programme id, episode and the pause flag, which comes
    // back as the last but one field of the playVideo line. It needs the path that init() sets.
    QString playLine(const QString& pause = "0")
    {
        return "play|" + video + "|" + hash + "|runningman|410|" + pause;
    }

private slots:
    // Qt Test runs this before each test function and each data row. The fixture has to start
    // first, since the paths below come from the back end.
    void init()
    {
        QVERIFY(fixture.start());
        engine = fixture.engine;
        backEnd = fixture.backEnd;
        clearLog();
        // The folder is named after the hash; deleteUnknownHash() expects that whole folder to go.
        video = backEnd->m_pathCache + "/" + hash + "/ep.mp4";
        QDir().mkpath(QFileInfo(video).path());
        QFile f(video);
        // Opening for writing creates the file. Its content does not matter, but it must exist,
        // because a play command for a missing file is ignored.
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The play command carries only the id; the title expected in the play record is the one
        // saved here.
        saveJson(QJsonObject{{"id", "runningman"}, {"title", "런닝맨"}}, backEnd->m_pathProgram + "/runningman");
    }
    void cleanup()
    {
        fixture.stop();
    }

    // The rows fit a head of 14 MiB and a tail of 12 MiB, divided by the piece length and rounded
    // down: 4 MiB pieces give 3 and 3. At 16 MiB both quotients are below one, yet the head keeps
    // one piece while the tail drops to 0. The deadlines fit whole seconds at 48 KiB/s: 1024 / 48
    // is 21.3, so 21000 ms.
    void windows_data()
    {
        QTest::addColumn<qint64>("pieceLength");
        QTest::addColumn<int>("pieceCount");
        QTest::addColumn<int>("head");
        QTest::addColumn<int>("tail");
        QTest::addColumn<int>("deadline");
        const qint64 k = 1024;
        QTest::newRow("256 KiB") << 256 * k << 1000 << 56 << 48 << 5000;
        QTest::newRow("512 KiB") << 512 * k << 1000 << 28 << 24 << 10000;
        QTest::newRow("1 MiB") << 1024 * k << 1000 << 14 << 12 << 21000;
        QTest::newRow("2 MiB") << 2048 * k << 1000 << 7 << 6 << 42000;
        QTest::newRow("4 MiB") << 4096 * k << 1000 << 3 << 3 << 85000;
        QTest::newRow("8 MiB") << 8192 * k << 1000 << 1 << 1 << 170000;
        QTest::newRow("16 MiB") << 16384 * k << 1000 << 1 << 0 << 341000;
        // A torrent smaller than the windows: both are capped to what it has.
        QTest::newRow("small torrent") << 1024 * k << 5 << 5 << 5 << 21000;
    }
    // In the small torrent row 14 and 12 pieces are cut to the 5 there are, while the deadline
    // stays at 21000 because it depends on the piece length alone.
    void windows()
    {
        QFETCH(qint64, pieceLength);
        QFETCH(int, pieceCount);
        QFETCH(int, head);
        QFETCH(int, tail);
        QFETCH(int, deadline);
        QCOMPARE(Monitor::headPiecesFor(pieceLength, pieceCount), head);
        QCOMPARE(Monitor::tailPiecesFor(pieceLength, pieceCount), tail);
        QCOMPARE(Monitor::deadlineFor(pieceLength), deadline);
    }

    // The buffered bar after a jump ahead: the parts of the played file that are on disk, as
    // fractions of the file, from the torrent's piece map (a small file in front of it included).
    void presentRanges_data()
    {
        QTest::addColumn<QString>("pieces");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QVariantList>("ranges");
        auto r = [](double a, double b) { return QVariant(QVariantList{a, b}); };
        QTest::newRow("nothing") << "0000000000" << qint64(0) << qint64(1000) << QVariantList{};
        // Pieces 0, 1, 5 and 6 of 100 bytes are present. Neighbours merge into one range, giving
        // bytes 0 to 200 and 500 to 700 of 1000.
        QTest::newRow("head and a jump ahead") << "1100011000" << qint64(0) << qint64(1000)
                                               << QVariantList{r(0, 0.2), r(0.5, 0.7)};
        QTest::newRow("all") << "1111111111" << qint64(0) << qint64(1000) << QVariantList{r(0, 1)};
        // The file starts half-way into piece 2 and ends in piece 9 (pieces of 100 bytes).
        QTest::newRow("file after another") << "0011000011" << qint64(250) << qint64(700)
                                            << QVariantList{r(0, 150.0 / 700), r(550.0 / 700, 1)};
    }
    // In the last row pieces 2 and 3 end at byte 400 of the torrent, 150 bytes into a file that
    // starts at 250. Piece 8 starts at 800, so 550 into the file, and piece 9 runs past the file's
    // end at 950, so that range is clipped to 1.
    void presentRanges()
    {
        QFETCH(QString, pieces);
        QFETCH(qint64, offset);
        QFETCH(qint64, size);
        QFETCH(QVariantList, ranges);
        QBitArray have(pieces.size());
        for (int i = 0; i < pieces.size(); ++i)
            have.setBit(i, pieces.at(i) == '1');
        // The pairs are repacked as variant lists to have the same shape as the expected column.
        QVariantList got;
        for (const auto& range : Monitor::presentRanges(have, 100, offset, size))
            got.append(QVariant(QVariantList{range.first, range.second}));
        QCOMPARE(got, ranges);
    }

    // Units are decimal and rounded down: 999999 bytes show as 0 MB, 1999999 as 1 MB, and 999
    // bytes per second as 0 kB/s.
    void statusText()
    {
        QCOMPARE(NowPlaying::statusText(123000000, 456000000, 789000), QString("123/456 MB    789 kB/s"));
        QCOMPARE(NowPlaying::statusText(999999, 1999999, 999), QString("0/1 MB    0 kB/s"));
        // No size yet (the metadata has not come): only the rate, never a made-up total.
        QCOMPARE(NowPlaying::statusText(0, 0, 12000), QString("12 kB/s"));
    }

    void firstAndSecondPlay()
    {
        backEnd->command(playLine());
        QCOMPARE(records().size(), 1);
        const QStringList first = records().first();
        QCOMPARE(first.mid(0, 3), (QStringList{"runningman", "410", hash}));
        QVERIFY(QRegularExpression("^\\d{4}\\.\\d{2}\\.\\d{2}$").match(first.at(3)).hasMatch()); // one date form: 2026.12.16
        QCOMPARE(first.at(5), QString("0"));
        QCOMPARE(first.at(6), video);
        QCOMPARE(first.at(7), QString("런닝맨"));
        // The last two fields are the pause flag and the start position, 0 here because no
        // position has been stored for this hash.
        QCOMPARE(log(), QStringList{"playVideo:" + video + "\t" + hash + "\trunningman\t410\t0\t0"});

        // Another record after it; the position is stored; the second play moves it to the end.
        records().append({"other", "1", QString(40, 'f'), "2020-01-01", "00:00:00", "0", "/x", "t"});
        backEnd->command("log|seek|" + hash + "|65000");
        QCOMPARE(loadJson(backEnd->m_pathHistory + "/" + hash).value("seek").toDouble(), 65000.0);
        clearLog();
        backEnd->command(playLine("1"));
        // Still two records: playing the same hash again replaces its record instead of adding a
        // duplicate.
        QCOMPARE(records().size(), 2);
        QCOMPARE(records().last().at(2), hash);
        QVERIFY(records().last().at(3).contains('.'));
        QCOMPARE(log(), QStringList{"playVideo:" + video + "\t" + hash + "\trunningman\t410\t1\t65000"});
        // Saved on the way.
        ListFile saved;
        // A second ListFile reads the log from disk, so the comparison covers the saved file and
        // not just the list in memory.
        saved.init(backEnd->m_pathHistory + "/play.log", 1000);
        saved.load();
        QCOMPARE(saved.m_entries, records());
    }

    void missingFileDoesNothing()
    {
        backEnd->command("play|/no/such/file.mp4|" + hash + "|runningman|410|0");
        QVERIFY(records().isEmpty());
        QVERIFY(log().isEmpty());
    }

    void unknownSeekChangesNothing()
    {
        // Six fields, fewer than the eight a play command writes. The hash matches, so the
        // record's length is what keeps the first seek from being stored.
        records().append({"runningman", "410", hash, "d", "t", "7"});
        backEnd->command("log|seek|" + hash + "|5000"); // a short record is not touched
        backEnd->command("log|seek|" + QString(40, 'e') + "|5000");
        QCOMPARE(records().first().at(5), QString("7"));
        QVERIFY(!QFileInfo::exists(backEnd->m_pathHistory + "/" + hash));
    }

    void queueForTheStreamingHash()
    {
        // The que command carries just a hash and a flag; path, programme and episode are expected
        // from this JSON file.
        saveJson(QJsonObject{{"filePath", video}, {"hash", hash}, {"id", "runningman"}, {"episode", "410"}},
                 backEnd->m_pathHistory + "/" + hash);
        backEnd->m_playback.setStreamingForTest(hash);
        QObject* tab = backEnd->find("_MAIN_TAB_");
        // Start on another tab, so that index 0 afterwards shows that the command switched it.
        tab->setProperty("m_currentIndex", 3);
        backEnd->command("que|" + hash + "|0");
        QCOMPARE(tab->property("m_currentIndex").toInt(), 0);
        QCOMPARE(log(), QStringList{"playVideo:" + video + "\t" + hash + "\trunningman\t410\t0\t0"});
        QCOMPARE(backEnd->m_playback.streamHash(), hash);
        clearLog();
        backEnd->command("que|" + QString(40, 'e') + "|0");
        QVERIFY(log().isEmpty());
    }

    // The test adds no torrent for this hash, and the cache folder, resume file and play record
    // must still go.
    void deleteUnknownHash()
    {
        backEnd->command(playLine());
        QFile resume(backEnd->m_pathResume + "/" + hash);
        QVERIFY(resume.open(QIODevice::WriteOnly));
        resume.close();
        clearLog();
        backEnd->command("delete|cache|" + hash);
        QVERIFY(!QFileInfo::exists(backEnd->m_pathCache + "/" + hash));
        QVERIFY(!resume.exists());
        QVERIFY(records().isEmpty());
        // The row goes, and the page reads what is left.
        QCOMPARE(log().value(0), "del:" + hash);
        // The deletion is logged by the time the command returns, but the new cache list may come
        // later, hence the wait.
        QTRY_VERIFY(log().value(1).startsWith("cache:"));
    }

    void ejectForgetsTheLastStream()
    {
        // Seeded with a value first, so that an empty string afterwards proves the command cleared
        // it. A removed key and an emptied one both pass.
        QSettings settings;
        for (const char* key : {"lastProgram", "lastEpisode", "lastFileName", "lastHash"})
            settings.setValue(key, "x");
        backEnd->command("eject");
        for (const char* key : {"lastProgram", "lastEpisode", "lastFileName", "lastHash"})
            QCOMPARE(settings.value(key).toString(), QString());
        QVERIFY(log().contains("tvEject"));
        QCOMPARE(backEnd->getProperty("_PAGE_PROGRAM_", "m_id").toString(), QString());
        // Nothing is named as watched any more.
        QVERIFY(backEnd->m_playback.streamHash().isEmpty());
        QVERIFY(backEnd->m_monitor.view().hash().isEmpty());
        QVERIFY(backEnd->m_monitor.view().titleLine().isEmpty());
    }

    void lastNeedsAWholeHash()
    {
        // Too short to be a hash: no torrent is added and no stream is named.
        QSettings().setValue("lastHash", "abc");
        backEnd->command("last");
        QVERIFY(!backEnd->m_torrent.contains("abc"));
        QVERIFY(backEnd->m_playback.streamHash().isEmpty());
        // The upper-case spelling must lead to the same torrent and the same lower-case stream
        // hash.
        QSettings().setValue("lastHash", hash.toUpper());
        backEnd->command("last");
        QVERIFY(backEnd->m_torrent.contains(hash));
        // Without metadata the monitor does not start, but the stream is named.
        QCOMPARE(backEnd->m_playback.streamHash(), hash);
        QVERIFY(!backEnd->m_monitor.checkTimer.isActive());
    }
};

ZEBO_TEST_MAIN(TestHistory)
#include "tst_history.moc"
