#include "TestMain.h"

#include "BackEndFixture.h"
#include "CommandLog.h"
#include "MediaFixture.h"
#include "backend/BackEnd.h"
#include "storage/FileUtil.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>

// Going on watching, through the real window and its libmpv player under Xvfb: Return on a
// history row plays the episode on from where it stopped, and at its end the next episode of
// the programme is offered with a countdown that the user can cancel.
class TestContinue : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    BackEndFixture fixture;
    BackEnd*& backEnd = fixture.backEnd;
    CommandLog* log = nullptr;
    const QString hash = "0123456789abcdef0123456789abcdef01234567";

    QQuickWindow* window() { return fixture.window(); }
    QObject* player() { return backEnd->find("_PLAYER_"); }
    QObject* video() { return player()->property("m_player").value<QObject*>(); }
    QObject* offer() { return backEnd->find("_NEXT_EPISODE_"); }

private slots:
    void initTestCase()
    {
        QVERIFY(MediaFixture::makeVideo(media.filePath("show.E02.mp4"), 30, 500, true));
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

    // The episode stopped at 24 s of 30: Return on its history row plays it on from there; at
    // its end 3회, aired after it, is offered, and Esc, the cancel button or nothing at all
    // decides.
    void resumeAndNext_data()
    {
        QTest::addColumn<QString>("cancel");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("cancel button") << "button";
        QTest::newRow("countdown runs out") << "";
    }
    void resumeAndNext()
    {
        QFETCH(QString, cancel);
        saveJson(QJsonObject{{"id", "show"}, {"title", "쇼"},
                             {"episode", QJsonObject{{"2026.12.05", "1"}, {"2026.12.12", "2|3"}}}},
                 backEnd->m_pathProgram + "/show");
        const QString file = media.filePath("show.E02.mp4");
        // What watching it through the monitor left: the record and the play log's line.
        backEnd->m_playLog.updateRecord(hash, QJsonObject{{"hash", hash}, {"filePath", file}, {"id", "show"},
                                                           {"episode", "2"}, {"title", "쇼"}});
        backEnd->m_playLog.begin("show", "2", hash, file, "쇼");
        backEnd->m_playLog.seek(hash, "24000", "30000");
        backEnd->command("update|history|" + backEnd->m_playLog.toString());

        QTest::keyClick(window(), Qt::Key_5);
        QTRY_COMPARE(backEnd->getProperty("_MAIN_TAB_", "m_currentIndex").toInt(), 4);
        // The first Return shows the cursor on the newest row, the second presses it.
        QTest::keyClick(window(), Qt::Key_Return);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("source").toString(), "file:" + file, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        const int at = video()->property("position").toInt();
        QVERIFY2(at >= 22000 && at < 29000, qPrintable(QString("resumed at %1 ms, stored 24000").arg(at)));

        QTRY_VERIFY_WITH_TIMEOUT(offer()->property("visible").toBool(), 60000);
        const QString text = backEnd->getProperty("_NEXT_EPISODE_TEXT_", "text").toString();
        QVERIFY2(text.startsWith(QString::fromUtf8("다음 회 3회")), qPrintable(text));
        QVERIFY(QDir().mkpath(ZEBO_BINARY_DIR "/screenshots/player"));
        window()->grabWindow().save(QStringLiteral(ZEBO_BINARY_DIR "/screenshots/player/next-episode.png"));
        const QString next = "search|start|show|3|2026.12.12|1";
        if (cancel.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(CommandLog::lines().contains(next), 60000);
            QVERIFY(!offer()->property("visible").toBool());
            return;
        }
        if (cancel == "esc") {
            QTest::keyClick(window(), Qt::Key_Escape);
        } else {
            auto* button = qobject_cast<QQuickItem*>(backEnd->find("_NEXT_CANCEL_"));
            QVERIFY(button);
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                              button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!offer()->property("visible").toBool(), 30000);
        QCOMPARE(backEnd->getProperty("_PAGE_TV_", "m_nextIn").toInt(), 0);
        // A line queued now runs after anything the end of the countdown would have queued.
        backEnd->command("cursor|show");
        QTRY_VERIFY_WITH_TIMEOUT(CommandLog::lines().contains("cursor|show"), 30000);
        QVERIFY(!CommandLog::lines().contains(next));
    }
};

ZEBO_TEST_MAIN(TestContinue)
#include "tst_continue.moc"
