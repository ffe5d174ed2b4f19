#include "TestMain.h"

#include <QRegularExpression>

#include "CommandLog.h"
#include "backend/BackEnd.h"
#include "remote/Remote.h"
#include "storage/FileUtil.h"

#include <QQmlApplicationEngine>
#include <QSettings>
#include <QUdpSocket>

// The remote control against the real window: datagrams on loopback only.
class TestRemote : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine* engine = nullptr;
    BackEnd* backEnd = nullptr;
    CommandLog* log = nullptr;
    QTemporaryDir* movies = nullptr;
    quint16 port = 0;
    const QString hash = "0123456789abcdef0123456789abcdef01234567";

    static quint16 freePort()
    {
        // Port 0 lets the system pick an unused port. The probe socket closes on return, which
        // leaves the number free for the program to bind.
        QUdpSocket probe;
        probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
        return probe.localPort();
    }
    static int received()
    {
        // Counts the datagrams logged since the last CommandLog::clear(), refused ones included.
        return CommandLog::messages().filter(QRegularExpression("^Datagram From")).size();
    }
    // Returns once the program has read the datagram (and acted on it, or refused it).
    void send(const QByteArray& datagram)
    {
        // Taken before sending, because earlier datagrams are still in the log: with 2 logged, the
        // wait below ends at 3.
        const int before = received();
        QUdpSocket socket;
        socket.writeDatagram(datagram, QHostAddress::LocalHost, port);
        QTRY_VERIFY(received() > before);
    }

    QObject* busy() { return backEnd->find("_BUSY_"); }
    QObject* button(const char* name) { return busy()->property(name).value<QObject*>(); }
    int asked() { return CommandLog::messages().filter(QRegularExpression("^REMOTE PAIRING ASKED")).size(); }
    // Pairs the loopback sender as the user does: its first command asks on this screen, and
    // the user answers 네.
    void pairLoopback(const QByteArray& datagram)
    {
        send(datagram);
        QTRY_VERIFY(busy()->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(button("m_b_ok"), "clickFinished"));
        QTRY_VERIFY(backEnd->m_remote.pairing(QHostAddress::LocalHost) == Remote::Pairing::Paired);
        QVERIFY(!busy()->property("visible").toBool());
    }

private slots:
    void init()
    {
        log = new CommandLog;
        movies = new QTemporaryDir;
        port = freePort();
        QSettings().setValue("deployment/remotePort", port);
        QSettings().setValue("deployment/broadcastAddress", "127.0.0.1");
        QSettings().setValue("cacheLocation", movies->path());
        engine = new QQmlApplicationEngine;
        engine->load(QUrl("qrc:/_qml/main.qml"));
        backEnd = new BackEnd(engine);
        CommandLog::follow(backEnd);
        QTRY_VERIFY(backEnd->m_queue.lines().isEmpty() && backEnd->m_scripts.settled());
        backEnd->command("busy|stop");
        saveJson(QJsonObject{{"id", "myshow"}, {"title", "My Show"}}, backEnd->m_pathProgram + "/myshow");
        CommandLog::clear();
    }
    void cleanup()
    {
        delete backEnd;
        delete engine;
        delete movies;
        delete log;
        TestProfile::resetSettings();
        removeDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    }

    void receiverButtons()
    {
        backEnd->command("remote|channel|-2");
        pairLoopback("2|play");
        QSignalSpy clicks(backEnd->find("_PLAY_"), SIGNAL(clicked()));
        send("2|play");
        QCOMPARE(clicks.count(), 1);
        send("1|play");
        send("2|play|x");
        send("2");
        QCOMPARE(clicks.count(), 1);
        QVERIFY(CommandLog::messages().contains("Datagram From : 127.0.0.1 1|play"));
    }

    void receiverValues()
    {
        backEnd->command("remote|channel|-2");
        pairLoopback("2|play");
        send("2|tab|3");
        QCOMPARE(backEnd->getProperty("_MAIN_TAB_", "m_currentIndex").toInt(), 3);
        send(QByteArray("2|tab|1\0|garbage", 16));
        QCOMPARE(backEnd->getProperty("_MAIN_TAB_", "m_currentIndex").toInt(), 1);
        send("2|volume|0.5");
        QCOMPARE(backEnd->getProperty("_VOLUME_", "m_value").toDouble(), 0.5);
        send("2|volume|1");
        QCOMPARE(backEnd->getProperty("_VOLUME_", "m_value").toDouble(), 1.0);
        send("2|volume|0");
        QCOMPARE(backEnd->getProperty("_VOLUME_", "m_value").toDouble(), 0.0);
        // A position beyond what is downloaded is taken as it is: the player fetches from there.
        backEnd->setProperty("_POSITION_", "m_value2", 0.3);
        send("2|position|0.5");
        QCOMPARE(backEnd->getProperty("_POSITION_", "m_value").toDouble(), 0.5);
    }

    void show()
    {
        backEnd->command("remote|channel|-1");
        pairLoopback("1|play");
        send(("1|show|" + hash + "|../myshow|7|2018.07.15").toUtf8());
        send(("1|show|" + hash.left(39) + "|myshow|7|2018.07.15").toUtf8());
        send(("1|show|" + hash + "|myshow|../7|2018.07.15").toUtf8());
        QVERIFY(backEnd->m_search.m_id.isEmpty());
        QVERIFY(backEnd->m_playback.pendingHash().isEmpty());
        send(("1|show|" + hash.toUpper() + "|myshow|7|2018.07.15").toUtf8());
        QCOMPARE(backEnd->m_search.m_id, QString("myshow"));
        QCOMPARE(backEnd->m_playback.pendingHash(), hash);
        QVERIFY(backEnd->m_torrent.contains(hash));
    }

    // A volume that is not a number from 0 to 1 is refused, with a line in the log; the
    // volume stays where it was (it used to become 0: muted).
    void badVolume_data()
    {
        QTest::addColumn<QByteArray>("value");
        for (const char* value : {"abc", "", "1.5", "-0.1", "nan", "inf", "0.5x"})
            QTest::newRow(value) << QByteArray(value);
    }
    void badVolume()
    {
        QFETCH(QByteArray, value);
        backEnd->command("remote|channel|-2");
        pairLoopback("2|play");
        send("2|volume|0.5");
        QCOMPARE(backEnd->getProperty("_VOLUME_", "m_value").toDouble(), 0.5);
        send("2|volume|" + value);
        QCOMPARE(backEnd->getProperty("_VOLUME_", "m_value").toDouble(), 0.5);
        QVERIFY(CommandLog::messages().contains("VOLUME REFUSED: " + QString::fromUtf8(value)));
    }

    // Any host of the network can send datagrams: an unknown sender's commands do nothing, and
    // its first one asks, on this screen, whether it may steer this instance. While the
    // question is open, more datagrams ask nothing more; 아니오 refuses it for this run.
    void unpairedSenderIsRefused()
    {
        backEnd->command("remote|channel|-1");
        const QByteArray show = ("1|show|" + hash + "|myshow|7|2018.07.15").toUtf8();
        send(show);
        QVERIFY(backEnd->m_search.m_id.isEmpty());
        QVERIFY(backEnd->m_playback.pendingHash().isEmpty());
        QVERIFY(!backEnd->m_torrent.contains(hash));
        QVERIFY(CommandLog::messages().contains("DATAGRAM DROPPED: not paired: 127.0.0.1"));
        QTRY_VERIFY(busy()->property("visible").toBool());
        QCOMPARE(busy()->property("m_textA").toString(),
                 QString("127.0.0.1에서 채널 1의 리모컨 연결을 요청합니다. 허용하시겠습니까?"));
        QCOMPARE(button("m_b_ok")->property("m_text").toString(), QString("네"));
        QCOMPARE(button("m_b_cancel")->property("m_text").toString(), QString("아니오"));
        QCOMPARE(asked(), 1);

        backEnd->setProperty("_VOLUME_", "m_value", 0.7);
        for (int i = 0; i < 20; ++i)
            send("1|volume|0.1");
        send(show);
        QCOMPARE(asked(), 1);
        QCOMPARE(backEnd->getProperty("_VOLUME_", "m_value").toDouble(), 0.7);
        QVERIFY(backEnd->m_search.m_id.isEmpty());

        QVERIFY(QMetaObject::invokeMethod(button("m_b_cancel"), "clickFinished"));
        QTRY_VERIFY(backEnd->m_remote.pairing(QHostAddress::LocalHost) == Remote::Pairing::Refused);
        QVERIFY(!busy()->property("visible").toBool());
        send(show);
        send("1|volume|0.1");
        QVERIFY(!busy()->property("visible").toBool());
        QCOMPARE(asked(), 1);
        QCOMPARE(backEnd->getProperty("_VOLUME_", "m_value").toDouble(), 0.7);
        QVERIFY(backEnd->m_search.m_id.isEmpty());
        QVERIFY(!backEnd->m_torrent.contains(hash));
        QVERIFY(QSettings().value("remotePaired").toStringList().isEmpty());
    }

    // 네 pairs the sender: the same datagram acts now, and the pairing is kept for later runs.
    void pairedSenderActs()
    {
        backEnd->command("remote|channel|-1");
        const QByteArray show = ("1|show|" + hash + "|myshow|7|2018.07.15").toUtf8();
        pairLoopback(show);
        QVERIFY(backEnd->m_search.m_id.isEmpty());
        QVERIFY(!backEnd->m_torrent.contains(hash));
        send(show);
        QCOMPARE(backEnd->m_search.m_id, QString("myshow"));
        QCOMPARE(backEnd->m_playback.pendingHash(), hash);
        QCOMPARE(QSettings().value("remotePaired").toStringList(), QStringList{"127.0.0.1"});
        Remote later;
        QVERIFY(later.pairing(QHostAddress::LocalHost) == Remote::Pairing::Paired);
        QVERIFY(later.pairing(QHostAddress("127.0.0.2")) == Remote::Pairing::Unknown);
    }

    // A question the overlay lost to another prompt before it was answered is asked again by
    // the sender's next command; while the overlay shows something of the user's own, the
    // question waits.
    void questionAskedAgainOnceTheOverlayIsFree()
    {
        backEnd->command("remote|channel|-1");
        send("1|play");
        QTRY_VERIFY(busy()->property("visible").toBool());
        QCOMPARE(asked(), 1);
        backEnd->command("busy|setTextA|_Quit?_");
        backEnd->command("busy|start|okcancel");
        backEnd->command("busy|setActionOk|{quit}");
        QTRY_COMPARE(busy()->property("m_textA").toString(), QString("ZEBO를 종료하시겠습니까?"));
        send("1|play");
        QCOMPARE(asked(), 1);
        QCOMPARE(busy()->property("m_textA").toString(), QString("ZEBO를 종료하시겠습니까?"));
        backEnd->command("busy|stop");
        QTRY_VERIFY(!busy()->property("visible").toBool());
        send("1|play");
        QCOMPARE(asked(), 2);
        QVERIFY(busy()->property("visible").toBool());
    }

    void sender()
    {
        backEnd->command("remote|channel|2");
        QCOMPARE(backEnd->m_remote.channel(), QString("2"));
        QVERIFY(!backEnd->m_remote.receiving());
        // Set apart from the 0.5 sent below: still finding 0.9 afterwards shows that a sender
        // passes the command on without applying it to itself.
        backEnd->setProperty("_VOLUME_", "m_value", 0.9);
        backEnd->command("remote|volume|0.5");
        QTRY_VERIFY(CommandLog::messages().contains("Datagram From : 127.0.0.1 2|volume|0.5"));
        QCOMPARE(backEnd->getProperty("_VOLUME_", "m_value").toDouble(), 0.9);
        // From "send 2" to "receive 1": the datagram carries the new channel.
        backEnd->command("remote|channel|-1");
        QTRY_VERIFY(CommandLog::messages().contains("Datagram From : 127.0.0.1 1|channel|-1"));
        QVERIFY(backEnd->m_remote.receiving());
        QCOMPARE(backEnd->m_remote.channel(), QString("1"));
    }

    void neighbours()
    {
        // The whole 127 range counts as near, and so does a loopback address written in its
        // IPv4-mapped IPv6 form.
        QVERIFY(Remote::isNeighbour(QHostAddress::LocalHost));
        QVERIFY(Remote::isNeighbour(QHostAddress("127.3.4.5")));
        QVERIFY(Remote::isNeighbour(QHostAddress("::ffff:127.0.0.1")));
        QVERIFY(!Remote::isNeighbour(QHostAddress("8.8.8.8")));
        QVERIFY(!Remote::isNeighbour(QHostAddress("203.0.113.9")));
    }

    void statistics()
    {
        QUdpSocket stats;
        QVERIFY(stats.bind(QHostAddress(QHostAddress::LocalHost), 0));
        // Without a host nothing is sent, though the port is the listening one: a datagram sent
        // here would reach the socket before the one below, over the same loopback path.
        QSettings().setValue("deployment/statsPort", stats.localPort());
        Remote silent;
        silent.sendStats("play|nothing");

        QSettings().setValue("deployment/statsHost", "127.0.0.1");
        // Created after the host is stored, unlike the one above. The test sends only once the log
        // shows that the address was found.
        Remote remote;
        QTRY_VERIFY(CommandLog::messages().contains("Found address: \"127.0.0.1\""));
        remote.sendStats("play|a.mp4|" + hash + "|myshow|7");
        QTRY_VERIFY(stats.hasPendingDatagrams());
        // Sized from the waiting datagram, so the comparison covers its full length: the text
        // arrives unchanged, with no channel in front.
        QByteArray datagram(int(stats.pendingDatagramSize()), 0);
        stats.readDatagram(datagram.data(), datagram.size());
        QCOMPARE(datagram, ("play|a.mp4|" + hash + "|myshow|7").toUtf8());
    }
};

ZEBO_TEST_MAIN(TestRemote)
#include "tst_remote.moc"
