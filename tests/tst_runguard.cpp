#include "TestMain.h"

#include "app/RunGuard.h"

#include <QProcess>
#include <QUuid>

#include <csignal>

// The guard between real processes: the helper holds or fails to take a guard of a given key,
// and the program itself is started twice.
class TestRunGuard : public QObject
{
    Q_OBJECT

    static QString helper() { return QStringLiteral(ZEBO_BINARY_DIR "/tests/runguard_helper"); }

    static QByteArray runOnce(const QString& key)
    {
        QProcess p;
        p.start(helper(), {key});
        if (!p.waitForFinished(5000))
            return "timeout";
        return p.readAllStandardOutput().trimmed();
    }

private slots:
    void secondInstanceAndStaleSegment()
    {
        const QString key = "zebo-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QProcess first;
        first.start(helper(), {key, "hold"});
        QVERIFY(first.waitForReadyRead(5000));
        QCOMPARE(first.readAllStandardOutput().trimmed(), QByteArray("run"));

        QCOMPARE(runOnce(key), QByteArray("busy"));

        // In-process view agrees.
        RunGuard guard(key);
        QVERIFY(guard.isAnotherRunning());
        QVERIFY(!guard.tryToRun());

        ::kill(first.processId(), SIGKILL);
        QVERIFY(first.waitForFinished(5000));
        // The killed holder's segment is gone for the next start.
        QCOMPARE(runOnce(key), QByteArray("run"));
        QVERIFY(guard.tryToRun());
        QVERIFY(!guard.isAnotherRunning());
        QCOMPARE(runOnce(key), QByteArray("busy"));
        guard.release();
        QCOMPARE(runOnce(key), QByteArray("run"));
    }

    void programStartedTwice()
    {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software"); // offscreen has no OpenGL
        const QString program = QStringLiteral(ZEBO_BINARY_DIR "/zebo");
        {
            // The program reads its deployment from its own profile: loopback only.
            QSettings profile(home.path() + "/config/NORL/ZEBO.conf", QSettings::IniFormat);
            const QSettings mine;
            for (const QString& key : mine.allKeys())
                if (key.startsWith("deployment/"))
                    profile.setValue(key, mine.value(key));
        }

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(program, QStringList());
        QVERIFY(first.waitForStarted());
        const QString settings = home.path() + "/config/NORL/ZEBO.conf";
        QSettings stored(settings, QSettings::IniFormat);
        QTRY_VERIFY_WITH_TIMEOUT((stored.sync(), stored.contains("version")), 10000);
        QCOMPARE(stored.value("version").toString(), QString("0.94"));
        for (const char* sub : {"program/banner", "search/google", "history", "resume", "download"})
            QVERIFY2(QFileInfo(home.path() + "/data/NORL/ZEBO/" + sub).isDir(), sub);

        QProcess second;
        second.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        second.start(program, QStringList());
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAll().isEmpty());
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        if (!first.waitForFinished(5000)) {
            first.kill();
            first.waitForFinished();
        }
    }
};

ZEBO_TEST_MAIN(TestRunGuard)
#include "tst_runguard.moc"
