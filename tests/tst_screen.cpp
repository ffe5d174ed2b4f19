#include "TestMain.h"

#include "BackEndFixture.h"
#include "CommandLog.h"
#include "MediaFixture.h"
#include "ScreenSampler.h"
#include "Seeder.h"
#include "backend/BackEnd.h"
#include "storage/FileUtil.h"
#include "stream/episode/Monitor.h"
#include "stream/torrent/TorrentHandles.h"
#include "stream/torrent/VideoFiles.h"

#include <QAbstractItemModel>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>

#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

// The TV page of the real window, read as a viewer reads it while episodes play from loopback
// seeders under Xvfb: the figures follow the download, the names follow the episode, and the
// file of a torrent that plays is the one a viewer expects.
class TestScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    BackEndFixture fixture;
    BackEnd*& backEnd = fixture.backEnd;
    CommandLog* log = nullptr;

    QQuickWindow* window() { return fixture.window(); }
    QObject* player() { return backEnd->find("_PLAYER_"); }
    QObject* video() { return player()->property("m_player").value<QObject*>(); }

    // The bytes of the torrent's file `index` that lie in pieces the library has, now.
    qint64 onDisk(const QString& hash, int index)
    {
        const lt::torrent_handle handle = TorrentHandles::find(backEnd->m_torrent, hash);
        if (!handle.is_valid() || !handle.torrent_file())
            return 0;
        const lt::torrent_status status = handle.status(lt::torrent_handle::query_pieces);
        QBitArray have(status.pieces.size());
        for (int i = 0; i < status.pieces.size(); ++i)
            have.setBit(i, status.pieces.get_bit(lt::piece_index_t(i)));
        const lt::file_storage& files = handle.torrent_file()->files();
        const qint64 size = files.file_size(lt::file_index_t(index));
        double part = 0;
        for (const auto& range : Monitor::presentRanges(have, files.piece_length(), files.file_offset(lt::file_index_t(index)), size))
            part += range.second - range.first;
        return qint64(part * double(size));
    }

private slots:
    void initTestCase()
    {
        for (const char* dir : {"long", "a", "b", "season", "zip"})
            QVERIFY(QDir(media.path()).mkpath(dir));
        // A minute at 2 Mbit/s: at twice its bit rate, half a minute of download to watch.
        QVERIFY(MediaFixture::makeVideo(media.filePath("long/Show.E05.mp4"), 60, 2000, true));
        QVERIFY(MediaFixture::makeVideo(media.filePath("a/무한도전.E7.261205.mp4"), 20, 600, true));
        QVERIFY(MediaFixture::makeVideo(media.filePath("b/런닝맨.E410.261213.mp4"), 20, 600, true));
        QVERIFY(MediaFixture::makeVideo(media.filePath("season/Show.S01E01.mp4"), 6, 800, true));
        QVERIFY(MediaFixture::makeVideo(media.filePath("season/Show.S01E02.mp4"), 6, 800, true));
        QVERIFY(MediaFixture::makeVideo(media.filePath("zip/clip.mp4"), 8, 800, true));
        QVERIFY(Seeder::makeFile(media.filePath("zip/extras.zip"), 12 * 1024 * 1024));
    }
    void init()
    {
        log = new CommandLog;
        QSettings().setValue("showHelp", "0");
        QVERIFY(fixture.startWindow());
    }
    void cleanup()
    {
        fixture.stop();
        delete log;
    }

    // Over half a minute of a download at twice the bit rate, the MB figure under the picture
    // rises again and again and stays within a megabyte of what the library has of the file;
    // the slider's ranges cover the same.
    void statusFollowsTheDownload()
    {
        Seeder seeder(500 * 1024);
        const QString hash = seeder.seed(media.filePath("long"), 256 * 1024);
        QVERIFY(!hash.isEmpty());
        backEnd->m_playback.found({hash, QString(), QString(), QString(), QString()}, false);
        seeder.connectTo(backEnd->m_torrent.listenPort());
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        const int file = VideoFiles::of(backEnd->m_torrent, hash).value(0).index;
        const qint64 size = QFileInfo(media.filePath("long/Show.E05.mp4")).size();

        ScreenSampler sampler(fixture.engine, [&] { return onDisk(hash, file); });
        sampler.start();
        (void)QTest::qWaitFor([&] { return backEnd->m_torrent.isComplete(hash); }, 30000);
        // And the complete file's figures too.
        QTest::qWait(2000);
        sampler.stop();

        const QVector<ScreenSampler::Sample>& samples = sampler.samples();
        QSet<int> figures;
        for (int i = 0; i < samples.size(); ++i) {
            const ScreenSampler::Sample& s = samples.at(i);
            const int shown = ScreenSampler::megabytes(s.status);
            QVERIFY2(shown >= 0, qPrintable(sampler.dump()));
            figures.insert(shown);
            // The screen tells the last status (a second apart at most): held against what the
            // library had at any moment of the last 1.5 s.
            bool near = false;
            bool rangesNear = false;
            for (int j = i; j >= 0 && s.ms - samples.at(j).ms <= 1500; --j) {
                const qint64 truth = samples.at(j).truth;
                // The figure is cut to whole MB: [shown, shown + 1) MB within 1 MB of the truth.
                near = near || (shown * 1000000LL <= truth + 1000000 && shown * 1000000LL + 1000000 >= truth - 1000000);
                rangesNear = rangesNear || qAbs(qint64(ScreenSampler::covered(s.ranges) * double(size)) - truth) <= 1000000;
            }
            QVERIFY2(near, qPrintable(QString("sample %1: %2\n%3").arg(i).arg(s.status, sampler.dump())));
            QVERIFY2(rangesNear, qPrintable(QString("sample %1 ranges\n%2").arg(i).arg(sampler.dump())));
        }
        QVERIFY2(figures.size() >= 5, qPrintable(sampler.dump()));
        QCOMPARE(ScreenSampler::megabytes(samples.last().status), int(size / 1000000));
    }

    // A history row resumed while another episode plays: from its first picture on, every
    // name on the screen is the resumed episode's, and the player (which the desktop's media
    // controls read) and the history row say the same.
    void resumedEpisodeIsNamed()
    {
        Seeder seederA(4 * 1024 * 1024);
        Seeder seederB(4 * 1024 * 1024);
        const QString hashA = seederA.seed(media.filePath("a"), 256 * 1024);
        const QString hashB = seederB.seed(media.filePath("b"), 256 * 1024);
        QVERIFY(!hashA.isEmpty() && !hashB.isEmpty());

        // A, an episode from outside named by its finder, is watched first and then left.
        backEnd->m_playback.found({hashA, QString(), "7", QString::fromUtf8("무한도전"), "2026.12.05"}, false);
        seederA.connectTo(backEnd->m_torrent.listenPort());
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_torrent.isComplete(hashA), 60000);
        // B plays.
        backEnd->m_playback.found({hashB, "runningman", "410", QString::fromUtf8("런닝맨"), "2026.12.13"}, false);
        seederB.connectTo(backEnd->m_torrent.listenPort());
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->getProperty("_TITLE_EPISODE_", "text").toString().startsWith(QString::fromUtf8("런닝맨 410회")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("source").toString().contains(hashB), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);

        // A's history row: Return on it, as the page sends it.
        backEnd->command("que|" + hashA + "|0");
        seederA.connectTo(backEnd->m_torrent.listenPort());
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("source").toString().contains(hashA), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        ScreenSampler sampler(fixture.engine);
        sampler.start();
        QTest::qWait(8000);
        sampler.stop();
        for (const ScreenSampler::Sample& s : sampler.samples()) {
            QVERIFY2(s.title == QString::fromUtf8("무한도전 7회 (26.12.05)"), qPrintable(sampler.dump()));
            QVERIFY2(s.fileName == QString::fromUtf8("무한도전.E7.261205.mp4"), qPrintable(sampler.dump()));
        }
        QCOMPARE(player()->property("m_id").toString(), QString());
        QCOMPARE(player()->property("m_episode").toString(), QString("7"));
        QCOMPARE(backEnd->m_playLog.record(hashA).value("title").toString(), QString::fromUtf8("무한도전"));
        QCOMPARE(backEnd->m_playLog.record(hashA).value("episode").toString(), QString("7"));
    }

    // A torrent's files: which one plays when nobody asked for one.
    void fileThatPlays_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("episode");
        QTest::addColumn<QString>("plays");
        QTest::newRow("a zip larger than the video") << "zip" << QString() << "clip.mp4";
        QTest::newRow("a season, no episode asked") << "season" << QString() << "Show.S01E01.mp4";
        QTest::newRow("a season, its second episode asked") << "season" << "2" << "Show.S01E02.mp4";
    }
    void fileThatPlays()
    {
        QFETCH(QString, dir);
        QFETCH(QString, episode);
        QFETCH(QString, plays);
        Seeder seeder(4 * 1024 * 1024);
        const QString hash = seeder.seed(media.filePath(dir), 256 * 1024, nullptr, true);
        QVERIFY(!hash.isEmpty());
        backEnd->m_playback.found({hash, QString(), episode, QString(), QString()}, false);
        seeder.connectTo(backEnd->m_torrent.listenPort());
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        QCOMPARE(backEnd->getProperty("_FILE_NAME_", "text").toString(), plays);
        QVERIFY(video()->property("source").toString().endsWith("/" + plays));
        // The files not chosen are not fetched (each file starts on a piece of its own here).
        const QVector<qint64> bytes = VideoFiles::progress(backEnd->m_torrent, hash);
        const lt::torrent_handle handle = TorrentHandles::find(backEnd->m_torrent, hash);
        const lt::file_storage& files = handle.torrent_file()->files();
        for (const lt::file_index_t i : files.file_range()) {
            const QString path = QString::fromStdString(files.file_path(i));
            if (!files.pad_file_at(i) && !path.endsWith("/" + plays))
                QVERIFY2(bytes.value(static_cast<int>(i)) == 0, qPrintable(path));
        }
    }

    // A season of two: E01 plays first, E02 stays off the disk while it does, and at E01's end
    // E02 is offered and then plays.
    void seasonGoesOn()
    {
        Seeder seeder(4 * 1024 * 1024);
        const QString hash = seeder.seed(media.filePath("season"), 256 * 1024, nullptr, true);
        QVERIFY(!hash.isEmpty());
        backEnd->m_playback.found({hash, QString(), QString(), QString(), QString()}, false);
        seeder.connectTo(backEnd->m_torrent.listenPort());
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        QCOMPARE(backEnd->getProperty("_FILE_NAME_", "text").toString(), QString("Show.S01E01.mp4"));
        const QList<VideoFiles::File> videos = VideoFiles::of(backEnd->m_torrent, hash);
        QCOMPARE(videos.size(), 2);
        QObject* offer = backEnd->find("_NEXT_EPISODE_");
        QTRY_VERIFY_WITH_TIMEOUT(offer->property("visible").toBool(), 60000);
        // Ended, the bar tells the whole length, not "0:00 / 0:00".
        const QString time = ScreenSampler(fixture.engine).text("_TIME_");
        QVERIFY2(time == "0:06 / 0:06" || time == "0:05 / 0:05", qPrintable(time));
        QCOMPARE(VideoFiles::progress(backEnd->m_torrent, hash).value(videos.at(1).index), qint64(0));
        const QString text = backEnd->getProperty("_NEXT_EPISODE_TEXT_", "text").toString();
        QVERIFY2(text.startsWith(QString::fromUtf8("다음 파일 Show.S01E02.mp4")), qPrintable(text));
        QTRY_COMPARE_WITH_TIMEOUT(backEnd->getProperty("_FILE_NAME_", "text").toString(), QString("Show.S01E02.mp4"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("source").toString().endsWith("/Show.S01E02.mp4"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        QCOMPARE(backEnd->m_playLog.record(hash).value("fileIndex").toInt(), videos.at(1).index);
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_torrent.isComplete(hash), 60000);

        // On the cache page, E01 deleted (its row's 삭제, then 네): E02 stays, on disk and on the
        // page, and the total is what is left.
        backEnd->command("update|cache");
        QObject* page = backEnd->find("_PAGE_CACHE_");
        auto* list = page->property("m_list").value<QObject*>();
        const auto rowNames = [&] {
            QStringList names;
            QAbstractItemModel* rows = qobject_cast<QAbstractItemModel*>(list->property("model").value<QObject*>());
            for (int i = 0; rows && i < rows->rowCount(); ++i)
                names << rows->data(rows->index(i, 0), rows->roleNames().key("fileName")).toString();
            return names;
        };
        QTRY_COMPARE(rowNames().size(), 2);
        list->setProperty("currentIndex", rowNames().indexOf("Show.S01E01.mp4"));
        QVERIFY(QMetaObject::invokeMethod(page, "askDelete"));
        QVERIFY(backEnd->getProperty("_BUSY_", "visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(backEnd->find("_BUSY_"), "ok"));
        const QString e01 = backEnd->m_pathCache + "/" + hash + "/" + videos.at(0).path;
        const QString e02 = backEnd->m_pathCache + "/" + hash + "/" + videos.at(1).path;
        QTRY_VERIFY(!QFileInfo::exists(e01));
        QVERIFY(QFileInfo::exists(e02));
        QTRY_COMPARE(rowNames(), QStringList{"Show.S01E02.mp4"});
        QTRY_COMPARE(page->property("m_total").toLongLong(), QFileInfo(e02).size());
        const QString total = backEnd->getProperty("_CACHE_TOTAL_", "text").toString();
        QVERIFY2(total.contains(QString::fromUtf8("사용 중 ") + QString::number(QFileInfo(e02).size() / (1024 * 1024)) + " MB")
                     || total.contains(QString::fromUtf8("사용 중 ") + QString::number((QFileInfo(e02).size() + 1023) / 1024) + " KB"),
                 qPrintable(total));
    }
};

ZEBO_TEST_MAIN(TestScreen)
#include "tst_screen.moc"
