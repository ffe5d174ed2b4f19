/*
 * Checks with real processes that a guard key has one holder at a time, and that the program built
 * on it starts once per user, passes links on to the instance already running and answers its own
 * options without disturbing it. The helper covers the bare guard by printing "run" or "busy". The
 * program tests give a process its own home folder and poll the log or settings file written there
 * to learn how far the start has come, since nothing else is visible from outside.
 */
#include "TestMain.h"

#include "ProgramHome.h"

#include "app/RunGuard.h"

#include <QProcess>
#include <QUuid>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// The guard between real processes: the helper holds or fails to take a guard of a given key,
// and the program itself is started twice, by two users, and with its own options.
class TestRunGuard : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(ZEBO_BINARY_DIR "/zebo"); }

    // A file that cannot be opened reads as empty text, so polling a log that the program has not
    // created yet is simply a check that does not match.
    static QString readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The real program on a home of its own, offscreen; with uid, as that user (needs root).
    static void startProgram(QProcess& zebo, QProcessEnvironment env, const QStringList& arguments, uid_t uid = 0)
    {
        // With these two the program needs neither a display nor OpenGL. The environment is passed
        // by value, so the caller's copy keeps its own settings.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        zebo.setProcessEnvironment(env);
        // Here 0 means "stay the current user", not "become root". Any other number goes through
        // setpriv, which replaces itself with the program, so the state, signals and exit code
        // seen through QProcess are the program's own.
        if (uid == 0) {
            zebo.start(program(), arguments);
        } else {
            const QString id = QString::number(uid);
            zebo.start("setpriv", QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", program()}
                                      + arguments);
        }
    }

    // Asks for a clean end first, because callers compare the exit code with 0 afterwards. The
    // kill after 15 seconds keeps a hanging program from outliving the test. A process that has
    // already ended is left as it is.
    static void stopProgram(QProcess& zebo)
    {
        if (zebo.state() == QProcess::NotRunning)
            return;
        zebo.terminate();
        if (!zebo.waitForFinished(15000)) {
            zebo.kill();
            zebo.waitForFinished();
        }
    }

    static QString helper() { return QStringLiteral(ZEBO_BINARY_DIR "/tests/runguard_helper"); }

    // Without "hold" the helper reports whether it got the guard and exits, so a key it was given
    // is free again once this returns "run". A helper that takes longer than 5 seconds gives
    // "timeout", which matches neither expected answer.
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
        // A fresh key per run keeps other runs, and anything they left behind, out of this test.
        const QString key = "zebo-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QProcess first;
        first.start(helper(), {key, "hold"});
        // The holder's output shows that it has taken the guard; asking earlier could find the key
        // still free.
        QVERIFY(first.waitForReadyRead(5000));
        QCOMPARE(first.readAllStandardOutput().trimmed(), QByteArray("run"));

        QCOMPARE(runOnce(key), QByteArray("busy"));

        // In-process view agrees.
        RunGuard guard(key);
        // The same guard object is used again after the holder's death, so a refused attempt must
        // leave it able to try once more.
        QVERIFY(guard.isAnotherRunning());
        QVERIFY(!guard.tryToRun());

        ::kill(first.processId(), SIGKILL);
        // SIGKILL cannot be caught, so the holder had no chance to release anything. Waiting for
        // its end makes sure that the next attempt meets only what it left behind.
        QVERIFY(first.waitForFinished(5000));
        // The killed holder's segment is gone for the next start.
        QCOMPARE(runOnce(key), QByteArray("run"));
        // Now this process is the holder: its own guard does not count as another one running,
        // while the helper is turned away.
        QVERIFY(guard.tryToRun());
        QVERIFY(!guard.isAnotherRunning());
        QCOMPARE(runOnce(key), QByteArray("busy"));
        // The key becomes free while the guard object still exists, not just when it is destroyed.
        guard.release();
        QCOMPARE(runOnce(key), QByteArray("run"));
    }

    // Two users on one machine, each with a ZEBO of their own. Neither has a runtime folder from
    // the session manager, so both fall back to the shared temporary folder, as on a machine
    // without one; a link handed over reaches the user's own instance only.
    void twoUsersEachKeepTheirOwn()
    {
        if (::getuid() != 0)
            QSKIP("starting a process as another user needs root");
        const uid_t other = 54321;
        QTemporaryDir shared;
        // Mode 01777 is that of the usual temporary folder: anyone may create files, but the
        // sticky bit stops users from removing each other's.
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        {
            // The build folder may be closed to other users. Trying "test -x" as that user tells
            // this apart from a failure of the program, and skips the test.
            QProcess probe;
            probe.start("setpriv", {"--reuid=54321", "--regid=54321", "--clear-groups", "--", "test", "-x", program()});
            if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
                QSKIP("the program cannot be run by another user from this folder");
        }

        ProgramHome mine;
        ProgramHome theirs;
        for (ProgramHome* home : {&mine, &theirs})
            home->writeProfile();
        // Done after writeProfile(), so the settings file changes owner together with the folder;
        // otherwise the second user could not write to that home.
        QVERIFY(QProcess::execute("chown", {"-R", "54321:54321", theirs.path()}) == 0);
        // Both users get the same temporary folder and no runtime folder, so nothing but the user
        // sets the two instances apart.
        const auto environment = [&](const ProgramHome& home) {
            QProcessEnvironment env = home.environment();
            env.remove("XDG_RUNTIME_DIR");
            env.insert("TMPDIR", shared.path());
            return env;
        };
        const QString myLog = mine.dataDir() + "/zebo.log";
        const QString theirLog = theirs.dataDir() + "/zebo.log";

        QProcess first;
        startProgram(first, environment(mine), {});
        // This command in the log marks a start that has gone through. The first instance has to
        // be that far before the second user starts, or a clash between them could go unnoticed.
        QTRY_VERIFY_WITH_TIMEOUT(readAll(myLog).contains("COMMAND : get|command|init"), 60000);
        QProcess second;
        startProgram(second, environment(theirs), {}, other);
        QTRY_VERIFY_WITH_TIMEOUT(readAll(theirLog).contains("COMMAND : get|command|init"), 60000);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(second.state(), QProcess::Running);

        // Their second start hands its link to their instance and exits.
        const QString magnet = "magnet:?xt=urn:btih:" + QString(40, 'c') + "&dn=Theirs";
        QProcess handOver;
        startProgram(handOver, environment(theirs), {magnet}, other);
        QVERIFY(handOver.waitForFinished(30000));
        QCOMPARE(handOver.exitCode(), 0);
        // The first 60 characters are the 20 of "magnet:?xt=urn:btih:" and the 40 of the hash, so
        // the comparison ends just before "&dn=Theirs".
        QTRY_VERIFY_WITH_TIMEOUT(readAll(theirLog).contains("COMMAND : open|link|" + magnet.left(60)), 30000);
        QVERIFY(!readAll(myLog).contains("open|link|"));
        QCOMPARE(first.state(), QProcess::Running);

        stopProgram(first);
        stopProgram(second);
        // An exit code of 0 after the request to terminate shows that both shut down in an orderly
        // way, not by the signal itself.
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
    }

    // The program's own options answer at once, without a window (no display is given, so a
    // window would fail) and without reaching the running instance.
    void commandLine_data()
    {
        // The two texts are beginnings of what is expected on standard output and standard error.
        // An empty one demands that the stream stays empty.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString magnet = "magnet:?xt=urn:btih:" + QString(40, 'd');
        // The link beside the option is there to be ignored: the end of commandLine() checks that
        // the running instance was not given one.
        QTest::newRow("--help") << QStringList{"--help", magnet} << 0 << "Usage: zebo" << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "Usage: zebo" << "";
        QTest::newRow("--version") << QStringList{"--version", magnet} << 0 << "zebo 0.94\n" << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << "zebo 0.94\n" << "";
        QTest::newRow("--bogus") << QStringList{"--bogus", magnet} << 2 << "" << "unknown option --bogus\nUsage: zebo";
        QTest::newRow("-q") << QStringList{"-q"} << 2 << "" << "unknown option -q";
        // Qt's own option takes "xcb" as its value; the program has to step over both and still
        // find --help.
        QTest::newRow("help after a Qt option") << QStringList{"-platform", "xcb", "--help"} << 0 << "Usage: zebo" << "";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);

        ProgramHome home;
        home.writeProfile();
        QProcess running;
        // An instance on the same home is already running, so an option that was not answered at
        // once would show up in this instance's log.
        startProgram(running, home.environment(), {});
        const QString log = home.dataDir() + "/zebo.log";
        QTRY_VERIFY_WITH_TIMEOUT(readAll(log).contains("COMMAND : get|command|init"), 60000);

        QProcessEnvironment env = home.environment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        QProcess zebo;
        zebo.setProcessEnvironment(env);
        zebo.start(program(), arguments);
        QVERIFY(zebo.waitForFinished(30000));
        // Checked before the exit code, which has no meaning for a process that crashed.
        QCOMPARE(zebo.exitStatus(), QProcess::NormalExit);
        const QString stdOut = QString::fromUtf8(zebo.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(zebo.readAllStandardError());
        QVERIFY2(zebo.exitCode() == exitCode, qPrintable(QString("exit %1: %2").arg(zebo.exitCode()).arg(stdErr)));
        if (out.isEmpty())
            QVERIFY2(stdOut.isEmpty(), qPrintable(stdOut));
        else
            QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
        // The table leaves out the program's name, which is put in front here: "zebo: unknown
        // option -q".
        if (err.isEmpty())
            QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
        else
            QVERIFY2(stdErr.startsWith("zebo: " + err), qPrintable(stdErr));

        QCOMPARE(running.state(), QProcess::Running);
        QVERIFY(!readAll(log).contains("open|link|"));
        stopProgram(running);
    }

    void programStartedTwice()
    {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and both XDG folders move into the temporary folder, which is where the settings
        // and data paths below come from.
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software"); // offscreen has no OpenGL
        const QString program = QStringLiteral(ZEBO_BINARY_DIR "/zebo");
        {
            // The program reads its deployment from its own profile: loopback only.
            QSettings profile(home.path() + "/config/NORL/ZEBO.conf", QSettings::IniFormat);
            // The test's own settings, of which only the deployment group is copied. At the end of
            // this block the profile object is destroyed and writes its file, so the program finds
            // it when it starts.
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
        // The file is written by another process, so sync() has to read it again on each attempt
        // before the key is looked up.
        QTRY_VERIFY_WITH_TIMEOUT((stored.sync(), stored.contains("version")), 10000);
        QCOMPARE(stored.value("version").toString(), QString("0.94"));
        // Checked without waiting: the folders must exist by the time the version is in the
        // settings.
        for (const char* sub : {"program/banner", "search/google", "history", "resume", "download"})
            QVERIFY2(QFileInfo(home.path() + "/data/NORL/ZEBO/" + sub).isDir(), sub);

        QProcess second;
        second.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        second.start(program, QStringList());
        // The second start has to end by itself, with code 0 and nothing on standard output, while
        // the first goes on running.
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
