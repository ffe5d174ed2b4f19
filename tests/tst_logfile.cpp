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
        // Newest lines in the live file, each older file holds older lines, the oldest dropped.
        const auto numbers = [](const QString& text) {
            QList<int> out;
            const QRegularExpression re("line (\\d{3})");
            for (auto it = re.globalMatch(text); it.hasNext();)
                out << it.next().captured(1).toInt();
            return out;
        };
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
