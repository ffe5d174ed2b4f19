/*
 * Checks which files the cache's size limit removes, how the cache orders its list and what else
 * goes with a removed torrent. init() starts a fresh back end for each test function and cleanup()
 * takes it down, so neither files nor settings carry over. The limit tests lay out files with
 * file(), set a limit in GB, have updateCacheFiles() list what is on disk and then let
 * checkCache() trim it. Outcomes are read from that list through names(), from the disk, from the
 * scene's log and from the debug lines in CommandLog.
 */
#include "TestMain.h"

#include "BackEndFixture.h"

#include "CommandLog.h"
#include "backend/BackEnd.h"
#include "storage/FileUtil.h"

#include <QQmlApplicationEngine>
#include <QSettings>

// The cache's size limit on real (sparse) files in a temporary cache directory.
class TestCache : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine* engine = nullptr;
    BackEnd* backEnd = nullptr;
    BackEndFixture fixture;
    CommandLog* log = nullptr;
    int age = 0;

    Cache& cache() { return backEnd->m_cache; }
    static QString hash(char c) { return QString(40, QLatin1Char(c)); }

    // A file of size bytes (sparse: it takes no disk space) last used `minutesAgo` minutes ago.
    QString file(const QString& relative, qint64 size, int minutesAgo)
    {
        const QString path = backEnd->m_pathCache + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
            return QString();
        // The times are set after the resize, which would itself change the modification time.
        // Both get the same value, so the age holds whichever of the two is read.
        const QDateTime when = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
        f.setFileTime(when, QFileDevice::FileModificationTime);
        f.setFileTime(when, QFileDevice::FileAccessTime);
        return path;
    }
    // Keeps the order of the cache's own list, so a comparison checks the sorting as well as the
    // content.
    QStringList names()
    {
        QStringList out;
        for (const QFileInfo& f : qAsConst(cache().files))
            out << f.fileName();
        return out;
    }
    QStringList sceneLog() { return engine->rootObjects().first()->property("m_log").toStringList(); }

private slots:
    void init()
    {
        log = new CommandLog;
        QVERIFY(fixture.start());
        engine = fixture.engine;
        backEnd = fixture.backEnd;
        // Start-up has already logged calls and lines; both logs are emptied so that tests can
        // compare them whole.
        engine->rootObjects().first()->setProperty("m_log", QVariantList());
        CommandLog::clear();
    }
    void cleanup()
    {
        delete log;
        fixture.stop();
    }

    void limitExample()
    {
        // LL keeps the product in 64 bits. The files add up to 30 + 15 + 8 = 53 GB against a limit
        // of 50; dropping the oldest, c.mp4, leaves 45.
        file(hash('1') + "/a.mp4", 30000LL * 1000000, 1);
        file(hash('2') + "/b.mp4", 15000LL * 1000000, 2);
        file(hash('3') + "/c.mp4", 8000LL * 1000000, 3);
        QFile record(backEnd->m_pathHistory + "/" + hash('3'));
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.close();
        cache().setSize(50);
        cache().updateCacheFiles();
        QCOMPARE(names(), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
        cache().checkCache();
        QCOMPARE(names(), (QStringList{"a.mp4", "b.mp4"}));
        QVERIFY(!QFileInfo::exists(backEnd->m_pathCache + "/" + hash('3')));
        QVERIFY(!record.exists());
        QVERIFY(CommandLog::messages().contains("REMOVED FROM CACHE : \"c.mp4\""));
        QVERIFY(CommandLog::messages().contains("TOTAL CACHE SIZE = 45  /  50 GB"));
        QCOMPARE(sceneLog(), QStringList{"del:" + hash('3')});
    }

    void wholeMegabytesOnly()
    {
        // In bytes the four files exceed 1 GB (1,002,999,997), yet all stay: each small one is
        // under a megabyte and counts as 0, and a total equal to the limit is allowed.
        file(hash('1') + "/big.mp4", 1000LL * 1000000, 1);
        for (int i = 0; i < 3; ++i)
            file(hash('2') + QString("/small%1.mp4").arg(i), 999999, 2 + i);
        cache().setSize(1);
        cache().updateCacheFiles();
        cache().checkCache();
        QCOMPARE(cache().files.size(), 4);
    }

    void noLimitNoLog_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("0") << 0;
        QTest::newRow("negative") << -5;
    }
    void noLimitNoLog()
    {
        QFETCH(int, limit);
        file(hash('1') + "/a.mp4", 90000LL * 1000000, 1);
        cache().setSize(limit);
        cache().updateCacheFiles();
        cache().checkCache();
        QCOMPARE(cache().files.size(), 1);
        QVERIFY(CommandLog::messages().isEmpty());
    }

    // Of 60 GB the oldest file is y.mp4, but its torrent's whole folder goes, taking the newest
    // file x.mp4 with it and leaving 20 GB.
    void wholeTorrentGoes()
    {
        file(hash('1') + "/season/x.mp4", 20000LL * 1000000, 1);
        file(hash('2') + "/z.mp4", 20000LL * 1000000, 2);
        file(hash('1') + "/y.mp4", 20000LL * 1000000, 3);
        cache().setSize(50);
        cache().updateCacheFiles();
        QCOMPARE(names(), (QStringList{"x.mp4", "z.mp4", "y.mp4"}));
        cache().checkCache();
        QCOMPARE(names(), QStringList{"z.mp4"});
        QVERIFY(!QFileInfo::exists(backEnd->m_pathCache + "/" + hash('1')));
    }

    void streamedTorrentIsSpared()
    {
        // Larger than the limit on its own: the streamed torrent must stay even though removing
        // old.mp4 still leaves 60 GB against 50.
        const QString path = file(hash('a') + "/live.mp4", 60000LL * 1000000, 5);
        file(hash('b') + "/old.mp4", 1000LL * 1000000, 9);
        backEnd->m_playback.setStreamingForTest(hash('a'));
        cache().setSize(50);
        cache().updateCacheFiles();
        cache().add(path);
        cache().checkCache();
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(backEnd->m_pathCache + "/" + hash('b')));
    }

    void addFindUpdate()
    {
        const QString a = file(hash('1') + "/a.mp4", 10, 1);
        const QString b = file(hash('2') + "/b.mp4", 10, 2);
        cache().updateCacheFiles();
        QCOMPARE(cache().find(b), 1);
        // Adding a listed path moves it to the front without a second entry; a path with no file
        // behind it, like c below, is accepted too.
        cache().add(b);
        QCOMPARE(names(), (QStringList{"b.mp4", "a.mp4"}));
        const QString c = backEnd->m_pathCache + "/" + hash('3') + "/c.mp4";
        cache().add(c);
        QCOMPARE(cache().find(c), 0);
        QCOMPARE(cache().find("/nowhere"), -1);
        QFile grow(a);
        QVERIFY(grow.open(QIODevice::Append));
        grow.write("more");
        grow.close();
        // The list holds QFileInfo entries, which cache their size, so the growth from 10 to 14
        // bytes shows only after update().
        cache().update(a);
        QCOMPARE(cache().files.at(cache().find(a)).size(), 14);
    }

    void removeUnknownHashStillTellsThePage()
    {
        cache().removeByHash(hash('9'), true);
        QCOMPARE(sceneLog(), QStringList{"del:" + hash('9')});
        // Not a 40-character hash, so no second call reaches the scene and the log stays at one
        // entry.
        cache().removeByHash("short", true);
        QCOMPARE(sceneLog().size(), 1);
    }
};

ZEBO_TEST_MAIN(TestCache)
#include "tst_cache.moc"
