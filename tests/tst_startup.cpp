#include "TestMain.h"

#include "backend/BackEnd.h"
#include "storage/FileUtil.h"

#include <QQmlApplicationEngine>
#include <QSettings>
#include <QStandardPaths>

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

    void cleanup()
    {
        TestProfile::resetSettings();
        removeDir(dataDir());
    }

    void directoriesVersionAndSearchCache()
    {
        QDir().mkpath(dataDir() + "/search/google/old");
        QFile stale(dataDir() + "/search/google/old/list");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();

        QQmlApplicationEngine engine;
        engine.load(QUrl("qrc:/_qml/main.qml"));
        QVERIFY(!engine.rootObjects().isEmpty());
        QObject* window = engine.rootObjects().first();
        QCOMPARE(window->objectName(), QString("_MAIN_"));
        BackEnd backEnd(&engine);

        for (const char* sub : {"program", "program/banner", "search", "search/google", "history",
                                "resume", "download"})
            QVERIFY2(QFileInfo(dataDir() + "/" + sub).isDir(), sub);
        QVERIFY(QDir(dataDir() + "/search/google").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QCOMPARE(QSettings().value("version").toString(), QString("0.94"));
        QCOMPARE(window->property("m_version").toString(), QString("0.94"));
        QCOMPARE(window->property("m_pathData").toString(), dataDir());
        QCOMPARE(BackEnd::m_pathData, dataDir());
        QCOMPARE(backEnd.m_pathGoogle, dataDir() + "/search/google");
        QCOMPARE(B(), &backEnd);
    }

    void cacheSettings_data()
    {
        QTest::addColumn<QVariant>("storedSize");
        QTest::addColumn<int>("size");
        QTest::addColumn<QVariant>("storedLocation");
        QTest::newRow("absent") << QVariant() << 50 << QVariant();
        QTest::newRow("zero and empty") << QVariant(0) << 50 << QVariant("");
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
        QCOMPARE(backEnd.m_cacheSize, size);
        const QString parent = storedLocation.toString() == "chosen"
                                   ? chosen.path()
                                   : QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        QCOMPARE(backEnd.m_pathCache, parent + "/ZEBO");
        QVERIFY(QFileInfo(parent + "/ZEBO").isDir());
        QCOMPARE(engine.rootObjects().first()->property("m_cacheLocation").toString(), parent);
    }

    void playLogSavedWhenTheLoopEnds()
    {
        QString logPath;
        {
            QQmlApplicationEngine engine;
            engine.load(QUrl("qrc:/_qml/main.qml"));
            BackEnd backEnd(&engine);
            logPath = backEnd.m_pathHistory + "/play.log";
            backEnd.m_playLog.m_entries.append({"file", "hash", "id", "5", "0", "1000", "-", "x"});

            QEventLoop loop;
            QTimer::singleShot(0, &backEnd, [&engine] {
                QMetaObject::invokeMethod(engine.rootObjects().first(), "command",
                                          Q_ARG(QString, "quit"));
            });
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
