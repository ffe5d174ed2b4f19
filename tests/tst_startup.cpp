/*
 * Builds the back end on the application's own QML scene and checks what start-up leaves behind:
 * folders, settings, window properties and the names that tie C++ to QML. Tests that need a
 * profile state write the settings or files first, since the back end is constructed afterwards
 * and checked on the result. Each test makes its own engine, and cleanup() wipes settings and data
 * folder so that the next one starts from nothing. The last two tests follow the play log, through
 * a data folder that refuses writes and through a quit. As root the first of them depends on a
 * mount namespace set up during static initialisation.
 */
#include "TestMain.h"

#include "BackEndFixture.h"
#include "backend/BackEnd.h"
#include "storage/FileUtil.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QSettings>
#include <QStandardPaths>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// Root writes through any file mode: only a read-only mount stops it. The test's own mount
// namespace is made before any thread starts, so all of its threads see the mounts it makes
// and nothing outside it does.
static const bool s_privateMounts = [] {
    if (::geteuid() != 0)
        return false;
    // The order matters: only inside the new namespace may propagation be changed. A new namespace
    // starts with copies of mounts that may be shared with the old one, so without the recursive
    // MS_PRIVATE a later bind mount could spread back outside.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

// Construction and destruction of the back end against the real main window document.
class TestStartup : public QObject
{
    Q_OBJECT

    QString dataDir() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(qml);
        // The profile is the temporary one of ZEBO_TEST_MAIN, never the user's.
        QVERIFY(dataDir().startsWith(qEnvironmentVariable("HOME")));
    }

    // Runs after every data row as well as after every plain test. A folder still mounted
    // read-only could not be removed here, so a test that locks it has to unlock it before
    // returning.
    void cleanup()
    {
        TestProfile::resetSettings();
        removeDir(dataDir());
    }

    void directoriesVersionAndSearchCache()
    {
        // Planted before the back end exists, and one level down, so that emptying the search
        // cache has to remove subfolders and not just files.
        QDir().mkpath(dataDir() + "/search/google/old");
        QFile stale(dataDir() + "/search/google/old/list");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();

        QQmlApplicationEngine engine;
        engine.load(QUrl("qrc:/_qml/main.qml"));
        QVERIFY(!engine.rootObjects().isEmpty());
        QObject* window = engine.rootObjects().first();
        QCOMPARE(window->objectName(), QString("_MAIN_"));
        // Declared after the engine, so it is destroyed first, while the scene it was given still
        // exists.
        BackEnd backEnd(&engine);

        for (const char* sub : {"program", "program/banner", "search", "search/google", "history",
                                "resume", "download"})
            QVERIFY2(QFileInfo(dataDir() + "/" + sub).isDir(), sub);
        // The folder itself must survive the emptying. Hidden is added because the check would
        // otherwise overlook dot files.
        QVERIFY(QDir(dataDir() + "/search/google").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QCOMPARE(QSettings().value("version").toString(), QString("0.94"));
        QCOMPARE(window->property("m_version").toString(), QString("0.94"));
        QCOMPARE(window->property("m_pathData").toString(), dataDir());
        QCOMPARE(BackEnd::m_pathData, dataDir());
        QCOMPARE(backEnd.m_pathGoogle, dataDir() + "/search/google");
    }

    // Every object and member the back end addresses by name exists, once, in the real scene.
    void objectNamesOfTheBridge_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("members");
        // The object name doubles as the row name, so a failing row tells which object is at
        // fault.
        const auto row = [](const char* name, QStringList members) {
            QTest::newRow(name) << QString(name) << members;
        };
        // An entry with parentheses is looked up as a method or signal, any other as a property.
        // Untyped parameters of a QML function appear as QVariant, so a changed parameter count
        // fails the row too.
        row("_MAIN_", {"m_version", "m_pathData", "m_cacheLocation", "visible", "m_rm",
                       "command(QString)", "removeWait()"});
        row("_BUSY_", {"start(QVariant)", "setTextA(QVariant)", "setTextB(QVariant)",
                       "setImage(QVariant)", "setActionOk(QVariant)", "setActionCancel(QVariant)",
                       "stop()", "clearList()"});
        row("_LIST_FILE_", {"append(QVariant)"});
        row("_MAIN_TAB_", {"m_currentIndex"});
        row("_PLAYER_", {"playVideo(QVariant)", "stopVideo()", "m_id"});
        row("_VIDEO_", {"framesRendered"});
        row("_POSITION_", {"m_value", "m_value2", "m_pressedChanged()"});
        row("_VOLUME_", {"m_value"});
        row("_PLAY_", {"clicked()", "rotate(QVariant)"});
        for (const char* button : {"_FORWARD_", "_BACKWARD_", "_FULL_SCREEN_", "_PROGRAM_"})
            row(button, {"clicked()"});
        row("_PAGE_TV_", {"eject()", "message(QVariant,QVariant)"});
        row("_MESSAGE_", {"set(QVariant)"});
        row("_UPGRADE_", {"set(QVariant)", "setPackage(QVariant)"});
        row("_PAGE_BROWSE_", {"update(QVariant)", "unsetHasNew(QVariant,QVariant)"});
        row("_PAGE_PROGRAM_", {"update(QVariant,QVariant)", "m_id"});
        row("_PAGE_HISTORY_", {"update(QVariant)", "add(QVariant,QVariant)"});
        row("_PAGE_FAVORITE_", {"update()"});
        row("_PAGE_CACHE_", {"update(QVariant)", "add(QVariant,QVariant,QVariant,QVariant)", "del(QVariant)"});
        row("_FILE_DIALOG_", {"update(QVariant)", "setPath(QVariant,QVariant)"});
        row("_HELP_", {"visible"});
        row("_CREDIT_", {"updateTime()"});
    }

    void objectNamesOfTheBridge()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, members);
        QQmlApplicationEngine engine;
        engine.load(QUrl("qrc:/_qml/main.qml"));
        QVERIFY(!engine.rootObjects().isEmpty());
        QObject* root = engine.rootObjects().first();
        // findChildren() searches the whole tree below the root but leaves out the root itself,
        // which is why "_MAIN_" is added by hand.
        QList<QObject*> found = root->findChildren<QObject*>(name);
        if (root->objectName() == name)
            found << root;
        // Zero means a lost name; two would leave a lookup by name to pick either object.
        QCOMPARE(found.size(), 1);
        const QMetaObject* meta = found.first()->metaObject();
        for (const QString& member : members) {
            const QByteArray m = member.toUtf8();
            // Both lookups include inherited members, so a base type's property such as "visible"
            // counts.
            const bool exists = m.contains('(')
                                    ? meta->indexOfMethod(QMetaObject::normalizedSignature(m)) >= 0
                                    : meta->indexOfProperty(m) >= 0;
            QVERIFY2(exists, qPrintable(name + " has no " + member));
        }
    }

    void cacheSettings_data()
    {
        QTest::addColumn<QVariant>("storedSize");
        QTest::addColumn<int>("size");
        QTest::addColumn<QVariant>("storedLocation");
        // An invalid QVariant means the key is not written at all. A stored 0 must give the same
        // 50 as no key, while 7 is kept.
        QTest::newRow("absent") << QVariant() << 50 << QVariant();
        QTest::newRow("zero and empty") << QVariant(0) << 50 << QVariant("");
        // The word "chosen" stands in for a path, as the temporary folder is made only when the
        // test runs.
        QTest::newRow("chosen") << QVariant(7) << 7 << QVariant("chosen");
    }

    void cacheSettings()
    {
        QFETCH(QVariant, storedSize);
        QFETCH(int, size);
        QFETCH(QVariant, storedLocation);
        QTemporaryDir chosen;
        QSettings settings;
        if (storedSize.isValid())
            settings.setValue("cacheSize", storedSize);
        if (storedLocation.isValid())
            settings.setValue("cacheLocation", storedLocation.toString() == "chosen"
                                                   ? QVariant(chosen.path()) : storedLocation);
        settings.sync();

        QQmlApplicationEngine engine;
        engine.load(QUrl("qrc:/_qml/main.qml"));
        BackEnd backEnd(&engine);
        QCOMPARE(backEnd.m_cache.size(), size);
        // The window gets the parent folder, the back end the "ZEBO" folder inside it: for
        // "chosen" that is the temporary path and the temporary path + "/ZEBO".
        const QString parent = storedLocation.toString() == "chosen"
                                   ? chosen.path()
                                   : QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        QCOMPARE(backEnd.m_pathCache, parent + "/ZEBO");
        QVERIFY(QFileInfo(parent + "/ZEBO").isDir());
        QCOMPARE(engine.rootObjects().first()->property("m_cacheLocation").toString(), parent);
    }

    // A data folder that cannot be written is said on the window at once, with its path, while
    // the start-up goes on; the notice goes by itself once the folder takes writes again, and
    // what the run kept meanwhile (the play log) is written then, beside what was there before.
    void readOnlyDataFolderIsTold()
    {
        const bool root = ::geteuid() == 0;
        if (root && !s_privateMounts)
            QSKIP("root without a mount namespace of its own: the data folder cannot be made read-only");
        const QString data = dataDir();
        QVERIFY(QDir().mkpath(data + "/history"));
        const QString playLog = data + "/history/play.log";
        // Forty letters a mark the old entry and forty letters b the new one, so the final check
        // can tell them apart.
        const QString earlier(40, QLatin1Char('a'));
        {
            // The inner scope closes the file, so the line is on disk before the folder is locked.
            QFile file(playLog);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QString("old\t1\t" + earlier + "\t2026.01.01\t10:00:00\t5000\t/x/old.mp4\t옛날\n").toUtf8());
        }
        bool locked = false;
        const auto setReadOnly = [&](bool on) {
            bool ok;
            // Root needs two calls, because the call that creates a bind mount ignores the
            // read-only flag; the remount applies it. Without root the owner's write bit is
            // dropped, while read and execute stay so that paths below still resolve.
            if (root)
                ok = on ? ::mount(qPrintable(data), qPrintable(data), nullptr, MS_BIND, nullptr) == 0
                              && ::mount(nullptr, qPrintable(data), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0
                        : ::umount2(qPrintable(data), 0) == 0;
            else
                ok = QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                     | (on ? QFileDevice::Permissions() : QFileDevice::WriteOwner));
            if (ok)
                locked = on;
            return ok;
        };
        BackEndFixture fixture;
        // A failed QVERIFY returns from the function, so unlocking is left to the guard. It
        // unlocks before stopping the fixture, which lets closing writes reach the folder and
        // cleanup() delete it.
        auto undo = qScopeGuard([&] {
            if (locked)
                setReadOnly(false);
            fixture.stop();
        });
        QVERIFY(setReadOnly(true));
        // Proves that the lock holds for this user before anything is concluded from the notice.
        QVERIFY(::access(qPrintable(data), W_OK) != 0);

        QElapsedTimer clock;
        clock.start();
        QVERIFY(fixture.start(BackEndFixture::mainScene(), false));
        auto* notice = fixture.root()->findChild<QQuickItem*>("_DATA_FOLDER_");
        QVERIFY(notice);
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 2000);
        qInfo("told after %lld ms", clock.elapsed());
        const QString text = notice->property("text").toString();
        QVERIFY2(text.contains("데이터 폴더에 쓸 수 없습니다") && text.contains(data), qPrintable(text));
        // The start-up goes on: the queue runs, and the window takes what the user does.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.backEnd->m_queue.lines().isEmpty() && fixture.backEnd->m_scripts.settled(),
                                 30000);
        // Started while the folder is locked, so this entry can only wait in memory.
        fixture.backEnd->m_playLog.begin("show", "3", QString(40, QLatin1Char('b')), "/x/show.mp4", "쇼");
        QVERIFY(notice->isVisible());

        QVERIFY(setReadOnly(false));
        // Nothing here tells the back end that the folder is writable again; it has to find out
        // within the 15 seconds. The log is then read without another wait, so it must be written
        // by the time the notice hides.
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 15000);
        QFile file(playLog);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString saved = QString::fromUtf8(file.readAll());
        QVERIFY2(saved.contains(earlier) && saved.contains(QString(40, QLatin1Char('b'))), qPrintable(saved));
    }

    void playLogSavedWhenTheLoopEnds()
    {
        // Kept outside the block because the file is read after the back end is gone.
        QString logPath;
        {
            QQmlApplicationEngine engine;
            engine.load(QUrl("qrc:/_qml/main.qml"));
            BackEnd backEnd(&engine);
            logPath = backEnd.m_pathHistory + "/play.log";
            // Eight fields, expected back as one line joined by tabs with a newline at the end.
            backEnd.m_playLog.m_entries.append({"file", "hash", "id", "5", "0", "1000", "-", "x"});

            QEventLoop loop;
            // Fires only once the loop runs; a quit sent before exec() would not end it.
            QTimer::singleShot(0, &backEnd, [&engine] {
                QMetaObject::invokeMethod(engine.rootObjects().first(), "command",
                                          Q_ARG(QString, "quit"));
            });
            // Keeps a quit that does nothing from hanging the test: the loop then returns 1, and
            // the comparison with 0 fails.
            QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
            QCOMPARE(loop.exec(), 0);
        }
        QFile file(logPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("file\thash\tid\t5\t0\t1000\t-\tx\n"));
    }
};

ZEBO_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
