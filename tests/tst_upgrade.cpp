#include "TestMain.h"


#include "BackEndFixture.h"

#include "HttpServer.h"
#include "Seeder.h"
#include "backend/BackEnd.h"
#include "backend/Platform.h"
#include "storage/FileUtil.h"

#include <QDesktopServices>
#include <QQmlApplicationEngine>
#include <QSettings>

// Collects the URLs the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Must stay a slot with this signature: QDesktopServices invokes the handler by its name,
    // given as a string.
    void open(const QUrl& url) { urls << url; }
};

// Self-upgrade: the "U" directive, the clean-up of the download folder, the button, the line.
class TestUpgrade : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine* engine = nullptr;
    BackEnd* backEnd = nullptr;
    HttpServer* server = nullptr;
    BackEndFixture fixture;

    QStringList log() { return engine->rootObjects().first()->property("m_log").toStringList(); }
    void script(const QString& text)
    {
        server->route("/c", text.toUtf8());
        const int asked = server->requests.size();
        backEnd->command("get|command|update");
        QTRY_VERIFY(server->requests.size() > asked && backEnd->m_queue.lines().isEmpty()
                    && backEnd->m_scripts.settled());
    }
    void touch(const QString& relative)
    {
        const QString path = backEnd->m_pathDownload + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QStringList downloads()
    {
        QList<QFileInfo> files;
        listFiles(backEnd->m_pathDownload, files);
        QStringList names;
        for (const QFileInfo& f : files)
            names << f.fileName();
        names.sort();
        return names;
    }

private slots:
    void init()
    {
        server = new HttpServer;
        QVERIFY(server->listen());
        QSettings().setValue("deployment/dataServer", server->base());
        QVERIFY(fixture.start());
        engine = fixture.engine;
        backEnd = fixture.backEnd;
        engine->rootObjects().first()->setProperty("m_log", QVariantList());
        // The disk image's way (macOS), whatever platform the tests run on; packageNotice takes
        // this platform's own.
        backEnd->m_upgrade.m_delivery = Platform::UpgradeDelivery::DiskImage;
    }
    void cleanup()
    {
        delete server;
        fixture.stop();
    }

    void versionTest_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("accepted");
        const QString h(40, 'a');
        // Versions compare as decimals here: 0.100 is below the 0.94 of the "same version" row,
        // though part by part 100 would beat 94.
        QTest::newRow("0.100 is not newer") << "U|0.100|M|" + h << false;
        QTest::newRow("1.0 is newer") << "U|1.0|M|" + h << true;
        QTest::newRow("same version") << "U|0.94|M|" + h << false;
        QTest::newRow("other platform") << "U|1.0|W|" + h << false;
        QTest::newRow("version with a slash") << "U|1.0/..|M|" + h << false;
        QTest::newRow("five fields") << "U|1.0|M|" + h + "|x" << false;
    }
    void versionTest()
    {
        QFETCH(QString, line);
        QFETCH(bool, accepted);
        touch("ZEBO_0.90.dmg");
        script(line);
        QCOMPARE(backEnd->m_torrent.upgradeHash.isEmpty(), !accepted);
        QCOMPARE(backEnd->m_upgrade.m_version, accepted ? QString("1.0") : QString());
        // An accepted line also removes the older image, while a refused one must leave the folder
        // untouched.
        QCOMPARE(downloads().contains("ZEBO_0.90.dmg"), !accepted);
    }

    void cleanUpKeepsCatalogueAndNewImage()
    {
        for (const char* name : {"p.data", "old.data", "ZEBO_0.90.dmg", "ZEBO_1.0.dmg", "ZEBO_1.0.dmg.part",
                                 "sub/stale.bin", "sub/ZEBO_1.0-notes.txt"})
            touch(QLatin1String(name));
        script("U|1.0|M|" + QString(40, 'b'));
        // Of seven files, the 0.90 image and sub/stale.bin go. Names come without their folder and
        // sort by character code, so "ZEBO" precedes "old" and '-' precedes '.'.
        QCOMPARE(downloads(), (QStringList{"ZEBO_1.0-notes.txt", "ZEBO_1.0.dmg", "ZEBO_1.0.dmg.part",
                                           "old.data", "p.data"}));
    }

    void completeImageShowsTheButton()
    {
        QTemporaryDir images;
        const QString image = images.filePath("ZEBO_1.0.dmg");
        QVERIFY(Seeder::makeFile(image, 300 * 1024, 3));
        Seeder seeder;
        // 300 KiB in 64 KiB pieces gives five, the last one only 44 KiB.
        const QString hash = seeder.seed(image, 64 * 1024);
        script("U|1.0|M|" + hash);
        seeder.connectTo(backEnd->m_torrent.listenPort());
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("upgrade:1.0"), 20000);
        QVERIFY(QFileInfo(backEnd->m_pathDownload + "/ZEBO_1.0.dmg").size() == 300 * 1024);
        // The same line again: nothing is added, and the button is announced again.
        script("U|1.0|M|" + hash);
        QCOMPARE(log().count("upgrade:1.0"), 2);
    }

    void upgradeLineOpensThenQuits()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        backEnd->m_upgrade.m_version = "1.0";
        QSignalSpy quit(engine, &QQmlEngine::quit);
        // Checked at the moment quit is emitted, which proves the folder was opened first; the
        // counts afterwards could not show the order.
        connect(engine, &QQmlEngine::quit, this, [&] { QCOMPARE(catcher.urls.size(), 1); });
        backEnd->command("upgrade");
        // Unset before the comparisons, because a failing QCOMPARE returns at once and would leave
        // the handler pointing at a destroyed local.
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(quit.count(), 1);
        QCOMPARE(catcher.urls.value(0), QUrl::fromLocalFile(backEnd->m_pathDownload));
    }

    // Where the package comes from a package manager, a newer version is told in the window,
    // once a run, with its number and where to update from, and a single button; no image is
    // fetched, nothing is cleaned up, and nothing quits.
    void packageNotice()
    {
#if defined(Q_OS_LINUX)
        QCOMPARE(Platform::upgradeDelivery(), Platform::UpgradeDelivery::Package);
#endif
        fixture.stop();
        QSettings().setValue("deployment/dataServer", server->base());
        QVERIFY(fixture.start(BackEndFixture::mainScene()));
        engine = fixture.engine;
        backEnd = fixture.backEnd;
        backEnd->m_upgrade.m_delivery = Platform::UpgradeDelivery::Package;
        backEnd->command("busy|stop");
        QObject* busy = backEnd->find("_BUSY_");
        QSignalSpy quit(engine, &QQmlEngine::quit);
        touch("ZEBO_0.90.dmg");
        // An image is on offer in the swarm: it must not be fetched.
        QTemporaryDir images;
        const QString image = images.filePath("ZEBO_1.0.dmg");
        QVERIFY(Seeder::makeFile(image, 300 * 1024, 3));
        Seeder seeder;
        const QString hash = seeder.seed(image, 64 * 1024);
        server->requests.clear();

        script("U|1.0|M|" + hash);
        seeder.connectTo(backEnd->m_torrent.listenPort());
        // The TV page's mark tells of it; a click on it says where the upgrade comes from.
        QObject* mark = backEnd->find("_UPGRADE_");
        QTRY_COMPARE(mark->property("m_version").toString(), QString("1.0"));
        QVERIFY(mark->property("m_package").toBool());
        QVERIFY(!busy->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(mark, "clickFinished"));
        QTRY_VERIFY(busy->property("visible").toBool());
        QCOMPARE(busy->property("m_textA").toString(),
                 QString("새 버전 1.0이(가) 나왔습니다. 설치한 곳(패키지 관리자)에서 업데이트하세요."));
        QObject* ok = busy->property("m_b_ok").value<QObject*>();
        QObject* close = busy->property("m_b_cancel").value<QObject*>();
        QVERIFY(!ok->property("visible").toBool());
        QVERIFY(close->property("visible").toBool());
        QVERIFY(!backEnd->m_torrent.contains(hash));
        QVERIFY(backEnd->m_torrent.upgradeHash.isEmpty());
        QCOMPARE(server->requests, QStringList{"/c"});
        QCOMPARE(downloads(), QStringList{"ZEBO_0.90.dmg"});
        QVERIFY(!mark->property("visible").toBool());

        QVERIFY(QMetaObject::invokeMethod(close, "clickFinished"));
        QTRY_VERIFY(!busy->property("visible").toBool());
        // The hourly script names it again: told once is enough. A stray "upgrade" line
        // installs nothing and does not quit.
        script("U|1.0|M|" + hash);
        backEnd->command("upgrade");
        QCoreApplication::processEvents();
        QTRY_VERIFY(backEnd->m_queue.lines().isEmpty());
        QVERIFY(!busy->property("visible").toBool());
        QCOMPARE(quit.count(), 0);
        QVERIFY(!backEnd->m_torrent.contains(hash));
    }
};

ZEBO_TEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
