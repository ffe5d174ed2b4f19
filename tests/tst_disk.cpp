#include "TestMain.h"

#include "BackEndFixture.h"
#include "CommandLog.h"
#include "MediaFixture.h"
#include "ScreenSampler.h"
#include "Seeder.h"
#include "backend/BackEnd.h"
#include "storage/FileUtil.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>

#include <sys/mount.h>

// The cache folder on a file system the test makes in a mount namespace of its own (CTest starts
// it under unshare --mount where it may): a small tmpfs that fills up, then gets room again; the
// same folder made read-only, then writable again. The TV page of the real window says what is
// wrong while it lasts, and the episode plays on by itself once it is mended.
class TestDisk : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    QTemporaryDir mountPoint;
    BackEndFixture fixture;
    BackEnd*& backEnd = fixture.backEnd;
    CommandLog* log = nullptr;
    bool mounted = false;

    QObject* player() { return backEnd->find("_PLAYER_"); }
    QObject* video() { return player()->property("m_player").value<QObject*>(); }
    QString bottom() { return ScreenSampler(fixture.engine).text("_TV_BOTTOM_"); }

private slots:
    void initTestCase()
    {
        QVERIFY(MediaFixture::makeVideo(media.filePath("Show.E01.mp4"), 20, 3000, true));
        const QByteArray target = QFile::encodeName(mountPoint.path());
        mounted = ::mount("zebo-test", target.constData(), "tmpfs", 0, "size=24m,mode=0700") == 0;
    }
    void cleanupTestCase()
    {
        if (mounted)
            ::umount2(QFile::encodeName(mountPoint.path()).constData(), MNT_DETACH);
    }
    void init()
    {
        if (!mounted)
            QSKIP("no mount namespace of the test's own here (run as root under unshare --mount)");
        log = new CommandLog;
        QSettings().setValue("showHelp", "0");
        QVERIFY(fixture.startWindow());
        backEnd->command("set|cache|location|" + mountPoint.path());
        QTRY_VERIFY(backEnd->m_pathCache.startsWith(mountPoint.path()));
    }
    void cleanup()
    {
        if (!mounted)
            return;
        fixture.stop();
        delete log;
        const QByteArray target = QFile::encodeName(mountPoint.path());
        ::mount(nullptr, target.constData(), nullptr, MS_REMOUNT, "size=24m,mode=0700");
        removeDir(mountPoint.path() + "/ZEBO");
        QFile::remove(mountPoint.filePath("filler"));
    }

    void fullDiskToldThenMended()
    {
        const qint64 episode = QFileInfo(media.filePath("Show.E01.mp4")).size();
        QVERIFY(episode > 4 * 1024 * 1024 && episode < 12 * 1024 * 1024);
        // Room for a megabyte of the episode, no more.
        QStorageInfo disk(mountPoint.path());
        QVERIFY(Seeder::makeFile(mountPoint.filePath("filler"), disk.bytesAvailable() - 1024 * 1024));
        Seeder seeder(2 * 1024 * 1024);
        const QString hash = seeder.seed(media.filePath("Show.E01.mp4"), 256 * 1024);
        backEnd->m_playback.found({hash, QString(), QString(), QString(), QString()}, false);
        seeder.connectTo(backEnd->m_torrent.listenPort());

        const QString told = QString::fromUtf8("파일을 저장할 수 없습니다: 디스크 공간이 부족합니다 (%1)")
                                 .arg(backEnd->m_pathCache + "/" + hash);
        QTRY_COMPARE_WITH_TIMEOUT(bottom(), told, 60000);
        // Stays told while it lasts: no later text takes its place.
        const QString other = ScreenSampler::bottomOtherThan(fixture.engine, told, 5000);
        QVERIFY2(other.isEmpty(), qPrintable(other));

        QVERIFY(QFile::remove(mountPoint.filePath("filler")));
        QTRY_VERIFY_WITH_TIMEOUT(bottom() != told, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_torrent.isComplete(hash), 60000);
        QVERIFY(!bottom().contains(QString::fromUtf8("저장할 수 없습니다")));
    }

    void readOnlyFolderToldThenMended()
    {
        const QByteArray target = QFile::encodeName(mountPoint.path());
        QVERIFY(::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        Seeder seeder(2 * 1024 * 1024);
        const QString hash = seeder.seed(media.filePath("Show.E01.mp4"), 256 * 1024);
        backEnd->m_playback.found({hash, QString(), QString(), QString(), QString()}, false);
        seeder.connectTo(backEnd->m_torrent.listenPort());

        QTRY_VERIFY_WITH_TIMEOUT(bottom().contains(QString::fromUtf8("읽기 전용 디스크입니다")), 60000);
        const QString told = bottom();
        QVERIFY2(told.contains(mountPoint.path()), qPrintable(told));
        const QString other = ScreenSampler::bottomOtherThan(fixture.engine, told, 5000);
        QVERIFY2(other.isEmpty(), qPrintable(other));

        QVERIFY(::mount(nullptr, target.constData(), nullptr, MS_REMOUNT, "size=24m,mode=0700") == 0);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!bottom().contains(QString::fromUtf8("읽기 전용")), 30000);
    }
};

ZEBO_TEST_MAIN(TestDisk)
#include "tst_disk.moc"
