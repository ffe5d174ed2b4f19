#include "TestMain.h"

#include "ProgramHome.h"

#include "app/LogFile.h"

#include <QProcess>
#include <QRegularExpression>

// The diagnostic log: rotation at its size, and the real program writing its start-up lines
// into the data folder (and to the terminal with --verbose).
class TestLogFile : public QObject
{
    Q_OBJECT

    static QString readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    // Numbers of the "line NNN" entries of a text, in order.
    static QList<int> numbers(const QString& text)
    {
        QList<int> out;
        const QRegularExpression re("line (\\d{3})");
        for (auto it = re.globalMatch(text); it.hasNext();)
            out << it.next().captured(1).toInt();
        return out;
    }

    void rotatesAtItsSize()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("logs/zebo.log");
        const qint64 max = 2000;
        {
            LogFile log(path, max, 3);
            // 150 lines of some 56 bytes: about 8400 bytes, four rotations.
            for (int i = 0; i < 150; ++i)
                log.write(QtDebugMsg, QString("line %1 %2").arg(i, 3, 10, QLatin1Char('0')).arg(QString(20, 'x')));
        }
        QVERIFY(QFileInfo(path).isFile());
        for (int i = 1; i <= 3; ++i) {
            const QFileInfo old(path + "." + QString::number(i));
            QVERIFY2(old.isFile(), qPrintable(old.filePath()));
            // Rotation happens at the first line that reaches the size.
            QVERIFY(old.size() >= max && old.size() < max + 100);
        }
        QVERIFY(!QFileInfo::exists(path + ".4"));
        QVERIFY(QFileInfo(path).size() < max);
        // Without a run header: newest lines in the live file, each older file holds older
        // lines, the oldest dropped.
        QList<QList<int>> files;
        for (const QString& suffix : {".3", ".2", ".1", ""})
            files << numbers(readAll(path + suffix));
        for (int i = 0; i < files.size(); ++i) {
            QVERIFY(!files.at(i).isEmpty());
            if (i > 0)
                QCOMPARE(files.at(i).first(), files.at(i - 1).last() + 1);
        }
        QVERIFY(files.first().first() > 0);
        QCOMPARE(files.last().last(), 149);
        const QStringList lines = readAll(path).split('\n', Qt::SkipEmptyParts);
        const QRegularExpression format("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} D line \\d{3} x+$");
        for (const QString& line : lines)
            QVERIFY2(format.match(line).hasMatch(), qPrintable(line));

        // A message with line breaks stays one entry.
        LogFile log(path, max, 3);
        log.write(QtWarningMsg, "first\nsecond");
        QVERIFY(readAll(path).contains(" W first\\nsecond\n"));
    }

    // A run's header heads every file of the run, and however much the run writes, the file
    // with its first lines stays; the lines in between go instead. A new run starts a new file
    // once the old one is full, and one runaway message cannot fill the log.
    void runKeepsItsStart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("zebo.log");
        const qint64 max = 2000;
        const QString header = "RUN ZEBO test header";
        {
            LogFile log(path, max, 3);
            log.startRun(header);
            for (int i = 0; i < 400; ++i)
                log.write(QtDebugMsg, QString("line %1 %2").arg(i, 3, 10, QLatin1Char('0')).arg(QString(20, 'x')));
            log.write(QtWarningMsg, QString(100000, QChar(0xD55C)));
        }
        QVERIFY(!QFileInfo::exists(path + ".4"));
        QList<int> seen;
        for (const QString& suffix : {".3", ".2", ".1", ""}) {
            const QString text = readAll(path + suffix);
            QVERIFY2(text.section('\n', 0, 0).endsWith(suffix == ".3" ? header : header + " (continued)"),
                     qPrintable(suffix + ": " + text.section('\n', 0, 0)));
            QVERIFY2(text.count(header) == 1, qPrintable(suffix));
            seen << numbers(text);
        }
        QCOMPARE(seen.first(), 0);
        QCOMPARE(seen.last(), 399);
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY(seen.at(i) > seen.at(i - 1));
        QVERIFY(seen.size() < 400); // the middle went

        // The long line is cut, at a character, and says how much is missing; it filled the
        // file it went into, which was renamed aside after it.
        const QString longLine = readAll(path + ".1").split('\n').filter(" W ").value(0);
        QVERIFY(longLine.toUtf8().size() < LogFile::kMaxLineBytes + 100);
        QVERIFY2(longLine.endsWith(" bytes more]"), qPrintable(longLine.right(40)));
        QVERIFY(!longLine.contains(QChar::ReplacementCharacter));
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());

        // The next run finds the live file more than half full: its header is the first line of
        // a new one, so its start-up lines stay together.
        {
            LogFile filler(path, max, 3);
            for (int i = 0; i < 40 && QFileInfo(path).size() < max * 3 / 4; ++i)
                filler.write(QtDebugMsg, QString("line 9%1 %2").arg(i, 2, 10, QLatin1Char('0')).arg(QString(20, 'y')));
        }
        QVERIFY(QFileInfo(path).size() > max / 2);
        LogFile next(path, max, 3);
        next.startRun("RUN next");
        next.write(QtDebugMsg, "after the header");
        const QStringList lines = readAll(path).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.first().endsWith(" I RUN next"));
        QVERIFY(readAll(path + ".1").contains("line 900"));
    }

    void programWritesItsStartUp_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::newRow("quiet") << false;
        QTest::newRow("verbose") << true;
    }
    void programWritesItsStartUp()
    {
        QFETCH(bool, verbose);
        ProgramHome home;
        home.writeProfile();
        QProcessEnvironment env = home.environment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");

        QProcess zebo;
        zebo.setProcessEnvironment(env);
        zebo.start(QStringLiteral(ZEBO_BINARY_DIR "/zebo"), verbose ? QStringList{"--verbose"} : QStringList());
        QVERIFY(zebo.waitForStarted());
        const QString log = home.dataDir() + "/zebo.log";
        QTRY_VERIFY_WITH_TIMEOUT(readAll(log).contains("COMMAND : get|command|init"), 20000);
        const QString text = readAll(log);
        // The run's first line names the versions a report needs.
        const QString first = text.section('\n', 0, 0);
        for (const char* part : {" I RUN ZEBO 0.94 | Qt 5.", "| libtorrent 2.", "| libmpv ", "| session ", "| renderer "})
            QVERIFY2(first.contains(part), qPrintable(first));
        QVERIFY(text.contains(QRegularExpression("\\n?\\d{4}-\\d\\d-\\d\\dT[\\d:.]+ D COMMAND : keepalive\\|on\\n")));
        QVERIFY(text.contains("START"));

        zebo.terminate();
        QVERIFY(zebo.waitForFinished(10000));
        QCOMPARE(zebo.exitCode(), 0);
        const QByteArray terminal = zebo.readAllStandardError() + zebo.readAllStandardOutput();
        QCOMPARE(terminal.contains("COMMAND : get|command|init"), verbose);
    }
};

ZEBO_TEST_MAIN(TestLogFile)
#include "tst_logfile.moc"
