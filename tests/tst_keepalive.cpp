/*
 * Checks that KeepAlive turns its on and off states into Inhibit and UnInhibit calls on the
 * session bus, recorded by a fake service, and that it keeps its state without a bus. The two
 * tests exclude each other: whichever does not fit the environment is skipped.
 */
#include "TestMain.h"

#include "stream/desktop/KeepAlive.h"

#include <QDBusConnection>

// A stand-in for the desktop's screen saver on a private session bus.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
public slots:
    // The returned number is the cookie that the matching UnInhibit must carry.
    uint Inhibit(const QString& application, const QString& reason)
    {
        calls << "Inhibit:" + application + ":" + reason;
        return 42;
    }
    void UnInhibit(uint cookie) { calls << QString("UnInhibit:%1").arg(cookie); }
};

class TestKeepAlive : public QObject
{
    Q_OBJECT

private slots:
    void withSessionBus()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        // A separate named connection plays the service's side.
        QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake");
        FakeScreenSaver saver;
        // The object is registered before the name, so a caller that finds the service also finds
        // its object.
        QVERIFY(service.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService("org.freedesktop.ScreenSaver"));

        KeepAlive keepAlive;
        keepAlive.setState(false); // off before on: nothing
        keepAlive.setState(true);
        // Repeating the same state must not add a second inhibition.
        keepAlive.setState(true);
        QTRY_COMPARE(saver.calls, (QStringList{"Inhibit:ZEBO:Program Running."}));
        keepAlive.setState(false);
        QTRY_COMPARE(saver.calls.size(), 2);
        QCOMPARE(saver.calls.last(), QString("UnInhibit:42"));

        // Off before the answer to Inhibit came back: the inhibition is released when it does.
        keepAlive.setState(true);
        keepAlive.setState(false);
        // Two calls from the first round and two from this one.
        QTRY_COMPARE(saver.calls.size(), 4);
        QCOMPARE(saver.calls.last(), QString("UnInhibit:42"));
        // Leaves time for a surplus release to arrive.
        QTest::qWait(100);
        QCOMPARE(saver.calls.size(), 4);
    }

    void noSessionBus()
    {
        if (QDBusConnection::sessionBus().isConnected())
            QSKIP("a session bus is there");
        KeepAlive keepAlive;
        keepAlive.setState(true);
        QVERIFY(keepAlive.state());
        keepAlive.setState(false);
        QVERIFY(!keepAlive.state());
    }
};

ZEBO_TEST_MAIN(TestKeepAlive)
#include "tst_keepalive.moc"
