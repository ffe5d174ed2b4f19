/*
 * Feeds text lines to BackEnd and checks what they do in a QML scene. The scene's root keeps a log
 * in m_log, and tests compare that log with the lines still held in the queue: the log tells what
 * has run, the queue what is waiting. init() builds a fresh engine and BackEnd, waits until the
 * start-up lines have drained and empties the log. Many tests then park a "wait" at the head, pile
 * lines up behind it and release it, which makes the order of execution visible.
 */
#include "TestMain.h"

#include "backend/BackEnd.h"

#include <QQmlApplicationEngine>
#include <QSettings>

class TestDispatcher : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine* engine = nullptr;
    BackEnd* backEnd = nullptr;
    // Owned by the engine, so it dangles after cleanup() until a new scene is loaded.
    QObject* root = nullptr;

    QStringList log() const { return root->property("m_log").toStringList(); }
    void clearLog() { root->setProperty("m_log", QVariantList()); }
    void emitCommand(const QString& line)
    {
        // Goes through the scene root by name, the route a line from the interface takes, instead
        // of calling BackEnd directly. The argument type has to match the declared parameter, or
        // the invocation finds nothing.
        QMetaObject::invokeMethod(root, "command", Q_ARG(QString, line));
    }

private slots:
    void init()
    {
        engine = new QQmlApplicationEngine;
        engine->load(QUrl::fromLocalFile(QStringLiteral(ZEBO_TEST_DATA "/scene.qml")));
        QCOMPARE(engine->rootObjects().size(), 1);
        root = engine->rootObjects().first();
        backEnd = new BackEnd(engine);
        // Construction ran the start-up lines; what they showed is checked elsewhere.
        QTRY_VERIFY(backEnd->m_queue.lines().isEmpty() && backEnd->m_scripts.settled());
        // Must come after the drain above; a start-up line running later would turn up in a test's
        // log.
        clearLog();
    }

    void cleanup()
    {
        // Goes before the engine it was constructed on.
        delete backEnd;
        delete engine;
        TestProfile::resetSettings();
    }

    void startupLinesReachTheOverlay()
    {
        // Drops the pair made by init(), whose start-up log is already cleared. The pair built
        // here is deleted by the regular cleanup() after the test.
        cleanup();
        engine = new QQmlApplicationEngine;
        engine->load(QUrl::fromLocalFile(QStringLiteral(ZEBO_TEST_DATA "/scene.qml")));
        root = engine->rootObjects().first();
        backEnd = new BackEnd(engine);
        // Compared without spinning the event loop, so these four entries have to be logged by the
        // time the constructor returns.
        QCOMPARE(log(), (QStringList{"cache:[]", "setTextA:_Initializing_:string", "setTextB:", "start:wait"}));
    }

    void immediateLinesRunBackToBack()
    {
        backEnd->command("busy|setTextA|a");
        backEnd->command("busy|stop");
        QCOMPARE(log(), (QStringList{"setTextA:a:string", "stop"}));
        QVERIFY(backEnd->m_queue.lines().isEmpty());
    }

    // An empty expected list means the line is dropped without a call reaching the scene.
    void fieldRules_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        // A trailing bar yields an empty field, which is passed on; in the next row the field is
        // absent and the line is dropped.
        QTest::newRow("empty text B") << "busy|setTextB|" << QStringList{"setTextB:"};
        QTest::newRow("text B without field") << "busy|setTextB" << QStringList{};
        QTest::newRow("stop with extra field") << "busy|stop|x" << QStringList{};
        QTest::newRow("clearList") << "busy|clearList" << QStringList{"clearList"};
        QTest::newRow("start mode") << "busy|start|search" << QStringList{"start:search"};
        QTest::newRow("number stays a string") << "busy|setTextA|1" << QStringList{"setTextA:1:string"};
        // Only the bar separates fields: "eject^delete;cache;h" arrives whole as the third one,
        // while "a|b" in the next row makes four and is refused.
        QTest::newRow("ok list 3 fields") << "busy|setActionOk|eject^delete;cache;h"
                                          << QStringList{"setActionOk:eject^delete;cache;h"};
        QTest::newRow("ok list 4 fields") << "busy|setActionOk|a|b" << QStringList{};
        // Fields count from zero: busy is 0, setActionCancel 1, a 2. The surplus b is ignored
        // here, unlike for setActionOk.
        QTest::newRow("cancel takes field 2") << "busy|setActionCancel|a|b"
                                              << QStringList{"setActionCancel:a"};
        QTest::newRow("case-sensitive verb") << "Busy|stop" << QStringList{};
        QTest::newRow("unknown verb") << "frobnicate|1|2" << QStringList{};
        QTest::newRow("unknown get") << "get|nothing|x" << QStringList{};
        QTest::newRow("missing function") << "busy|setImage|settings.svg" << QStringList{};
    }

    void fieldRules()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        backEnd->command(line);
        QCOMPARE(log(), expected);
        // A dropped line must leave the queue too, or it would hold up whatever follows.
        QVERIFY(backEnd->m_queue.lines().isEmpty());
    }

    void bareWaitHoldsUntilRemoveWait()
    {
        backEnd->command("wait");
        backEnd->command("busy|stop");
        // The wait stays listed as the head while it holds, and lines issued meanwhile line up
        // behind it.
        QCOMPARE(backEnd->m_queue.lines(), (QStringList{"wait", "busy|stop"}));
        QVERIFY(log().isEmpty());
        QMetaObject::invokeMethod(root, "removeWait");
        // No retry needed: removeWait runs the held lines before the invocation returns.
        QCOMPARE(log(), QStringList{"stop"});
        QVERIFY(backEnd->m_queue.lines().isEmpty());
    }

    void timedWaitIgnoresRemoveWait()
    {
        QElapsedTimer clock;
        clock.start();
        backEnd->command("wait|400");
        backEnd->command("busy|stop");
        QMetaObject::invokeMethod(root, "removeWait");
        QVERIFY(log().isEmpty());
        // A line from the interface in the meantime queues behind the stop.
        emitCommand("busy|setTextA|later");
        QTRY_COMPARE(log(), (QStringList{"stop", "setTextA:later:string"}));
        // Ten milliseconds under the requested 400, leaving room for a timer that fires slightly
        // early.
        QVERIFY(clock.elapsed() >= 390);
    }

    void nonNumericWaitStillPassesTheLoop()
    {
        backEnd->command("wait|soon");
        backEnd->command("busy|stop");
        // Nothing has run yet when command() returns; the stop follows once the event loop turns,
        // with no removeWait.
        QVERIFY(log().isEmpty());
        QTRY_COMPARE(log(), QStringList{"stop"});
    }

    void linesIssuedDuringHandlerRunAfterIt()
    {
        backEnd->command("wait");
        backEnd->command("busy|setTextA|emit");
        backEnd->command("busy|stop");
        QMetaObject::invokeMethod(root, "removeWait");
        // The text "emit" makes the scene issue a setTextB line from inside its handler. It joins
        // the tail, so the stop already queued runs first.
        QCOMPARE(log(), (QStringList{"setTextA:emit:string", "stop", "setTextB:fromHandler"}));
    }

    void nextIsNeverQueued()
    {
        backEnd->command("next");
        QVERIFY(backEnd->m_queue.lines().isEmpty());
        backEnd->command("");
        QVERIFY(backEnd->m_queue.lines().isEmpty());
        // With a deferred head, next runs the head again rather than queueing itself.
        backEnd->command("wait");
        backEnd->command("next");
        // Still one entry: the wait was run again and deferred again. The direct next() call below
        // is what removes it.
        QCOMPARE(backEnd->m_queue.lines(), QStringList{"wait"});
        backEnd->next();
        QVERIFY(backEnd->m_queue.lines().isEmpty());
    }

    void prependKeepsOrder()
    {
        backEnd->command("wait");
        backEnd->command("busy|stop");
        backEnd->prependCommands({"busy|setTextA|1", "busy|setTextA|2", "wait|x|y"});
        QCOMPARE(backEnd->m_queue.lines(),
                 (QStringList{"busy|setTextA|1", "busy|setTextA|2", "wait|x|y", "wait", "busy|stop"}));
        // Prepending alone ran nothing. This starts at the new head, runs both setTextA lines and
        // halts at "wait|x|y".
        backEnd->command("next");
        QCOMPARE(log(), (QStringList{"setTextA:1:string", "setTextA:2:string"}));
        // "wait|x|y" is a bare wait in all but name: only next() releases it, not removeWait().
        QMetaObject::invokeMethod(root, "removeWait");
        QCOMPARE(backEnd->m_queue.lines().first(), QString("wait|x|y"));
        backEnd->next();
        QCOMPARE(backEnd->m_queue.lines().first(), QString("wait"));
        QMetaObject::invokeMethod(root, "removeWait");
        QCOMPARE(log().last(), QString("stop"));
        QVERIFY(backEnd->m_queue.lines().isEmpty());
    }

    // A deferred head that queues its follow-up lines later (the saved catalogue, decoded off
    // the window's thread) puts them where they would have gone had it queued them at once.
    void linesQueuedBehindTheHead()
    {
        backEnd->command("wait");
        backEnd->command("busy|stop");
        backEnd->m_queue.queueBehindHead([this] {
            backEnd->command("busy|setTextA|1");
            backEnd->command("busy|setTextA|2");
        });
        backEnd->command("busy|setTextA|3");
        backEnd->m_queue.insertBehindHead("busy|setTextA|0");
        QCOMPARE(backEnd->m_queue.lines(), (QStringList{"wait", "busy|setTextA|0", "busy|setTextA|1", "busy|setTextA|2",
                                                        "busy|stop", "busy|setTextA|3"}));
        backEnd->next();
        QCOMPARE(log(), (QStringList{"setTextA:0:string", "setTextA:1:string", "setTextA:2:string", "stop",
                                     "setTextA:3:string"}));
        // With nothing queued, the line runs at once.
        backEnd->m_queue.insertBehindHead("busy|setTextA|4");
        QCOMPARE(log().last(), QString("setTextA:4:string"));
    }

    void longScriptDoesNotRecurse()
    {
        backEnd->command("wait");
        // setImage leaves no log entry, so only the stop shows up. Were each line started from
        // within the previous one, 50000 of them would nest that deep on the stack.
        for (int i = 0; i < 50000; ++i)
            backEnd->command("busy|setImage|x");
        backEnd->command("busy|stop");
        QMetaObject::invokeMethod(root, "removeWait");
        QCOMPARE(log(), QStringList{"stop"});
        QVERIFY(backEnd->m_queue.lines().isEmpty());
    }

    void helpAndQuitIgnoreExtraFields()
    {
        QObject* help = backEnd->find("_HELP_");
        QVERIFY(help);
        backEnd->command("help|now|please");
        QCOMPARE(help->property("visible").toBool(), true);

        // Made visible first so that the change caused by quit can be seen.
        root->setProperty("visible", true);
        QEventLoop loop;
        // Fires only once loop.exec() is running, since quitting before that would have no effect
        // on the loop.
        QTimer::singleShot(0, this, [this] { emitCommand("quit|really"); });
        // Ends a hung test with code 1, which tells a timeout from a real quit with code 0.
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
        QCOMPARE(loop.exec(), 0); // the quit line ended the loop
        QCOMPARE(root->property("visible").toBool(), false);
    }

    void cursorLines()
    {
        QVERIFY(!QGuiApplication::overrideCursor());
        backEnd->command("cursor|hide");
        // Qt stacks override cursors, so a second push would need a second restore. One show has
        // to be enough after two hides.
        backEnd->command("cursor|hide");
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
        backEnd->command("cursor|show");
        QVERIFY(!QGuiApplication::overrideCursor());
        backEnd->command("cursor|show");
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void cacheLines()
    {
        QTemporaryDir dir;
        backEnd->command("set|cache|location|" + dir.path() + "/movies/./");
        QVERIFY(QFileInfo(dir.path() + "/movies/ZEBO").isDir());
        // The path in use is tidied and gets "/ZEBO" appended, while the setting and the scene
        // property below keep the text exactly as given.
        QCOMPARE(backEnd->m_pathCache, dir.path() + "/movies/ZEBO");
        QCOMPARE(QSettings().value("cacheLocation").toString(), dir.path() + "/movies/./");
        QCOMPARE(root->property("m_cacheLocation").toString(), dir.path() + "/movies/./");

        backEnd->command("set|cache|size|12");
        QCOMPARE(backEnd->m_cache.size(), 12);
        QCOMPARE(QSettings().value("cacheSize").toInt(), 12);
        backEnd->command("set|cache|size|lots");
        // Text that is not a number becomes 0 and replaces the 12 set before.
        QCOMPARE(backEnd->m_cache.size(), 0);
        QVERIFY(backEnd->m_queue.lines().isEmpty());
    }

    void bridge()
    {
        QCOMPARE(backEnd->find("_MAIN_"), root);
        QCOMPARE(backEnd->getProperty("_TWICE_", "which").toString(), QString("deep first"));
        QVERIFY(!backEnd->find("_NOWHERE_"));
        QVERIFY(!backEnd->getProperty("_NOWHERE_", "x").isValid());
        QVERIFY(!backEnd->setProperty("_NOWHERE_", "x", 1));
        backEnd->callMethod("_NOWHERE_", "stop");
        backEnd->callMethod("_BUSY_", "noSuchFunction", QVariant("a"));
        // start takes a single argument, so a call with two matches no function and, like the two
        // before it, leaves the log empty.
        backEnd->callMethod("_BUSY_", "start", QVariant("a"), QVariant("too many"));
        QVERIFY(log().isEmpty());
        QVERIFY(backEnd->setProperty("_MAIN_", "m_version", "x"));
        QCOMPARE(root->property("m_version").toString(), QString("x"));
    }
};

ZEBO_TEST_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
