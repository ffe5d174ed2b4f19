/*
 * Puts the MediaControls service through its D-Bus interface while the application's own scene
 * plays a generated clip. A test starts the shared fixture, creates MediaControls on the back
 * end's parts, and opens a second bus connection that plays the desktop's part. Requests go out
 * through ask() and its wrappers, while ChangeRecorder gathers the signals that come back. Since
 * replies, signals and player state arrive through the event loop, the checks poll, and exact
 * signal counts are taken only after a later volume change has been received as a marker. The
 * tests that need a session bus skip without one, and noSessionBus skips with one.
 */
#include "TestMain.h"

#include "BackEndFixture.h"
#include "MediaFixture.h"
#include "stream/desktop/MediaControls.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QQuickWindow>

// Records the player's PropertiesChanged signals as a desktop's media widget receives them.
class ChangeRecorder : public QObject
{
    Q_OBJECT
public:
    // Property maps of the player interface in order of arrival. A test clears the list just
    // before the step whose signals it wants to count.
    QList<QVariantMap> changes;
    // The same for the root interface, kept apart because Fullscreen is announced there and not on
    // the player interface.
    QList<QVariantMap> rootChanges;
public slots:
    // The parameter types must match the SLOT(changed(QString, QVariantMap, QStringList)) strings
    // in the tests, as that connection is looked up by name at run time. The third argument holds
    // names announced without a value; it is ignored, so only properties sent with their new value
    // are recorded.
    void changed(const QString& interface, const QVariantMap& properties, const QStringList&)
    {
        if (interface == "org.mpris.MediaPlayer2.Player")
            changes << properties;
        else if (interface == "org.mpris.MediaPlayer2")
            rootChanges << properties;
    }
    // How many of the signals carried the property with that value.
    static int count(const QList<QVariantMap>& list, const QString& name, const QVariant& value)
    {
        // The contains() test keeps maps without the property out of the comparison, since value()
        // would return an invalid QVariant for them.
        return int(std::count_if(list.begin(), list.end(), [&](const QVariantMap& m) {
            return m.contains(name) && m.value(name) == value;
        }));
    }
};

// The desktop's media controls against the real window and its libmpv player, on a private
// session bus, asked from a connection of their own as a desktop shell would.
class TestMpris : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    // Shared by the test functions, each of which starts it and stops it at its end. player() and
    // video() go through its back end, so they are for use after start().
    BackEndFixture fixture;

    // Looked up anew on each call, so no pointer is carried over from one start of the fixture to
    // the next.
    QObject* player() { return fixture.backEnd->find("_PLAYER_"); }
    // The object held in the player's m_player property, or null if there is none. Its position is
    // in milliseconds, whereas the bus speaks in microseconds.
    QObject* video() { return player()->property("m_player").value<QObject*>(); }

    // Calls from this process to its own service must not block the loop that answers them.
    static QDBusMessage ask(QDBusConnection& bus, const QString& interface, const QString& method,
                            const QVariantList& args = {})
    {
        // Sends the call asynchronously and runs the event loop for up to 5 seconds until the
        // answer is in. On a timeout the result is a default message of type InvalidMessage, so a
        // caller comparing with ReplyMessage fails instead of hanging. An error reply is handed
        // back as it is.
        QDBusMessage call = QDBusMessage::createMethodCall(MediaControls::kService, MediaControls::kPath,
                                                           interface, method);
        call.setArguments(args);
        QDBusPendingCall pending = bus.asyncCall(call);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 5000))
            return QDBusMessage();
        return pending.reply();
    }
    static QVariant property(QDBusConnection& bus, const QString& name,
                             const QString& interface = "org.mpris.MediaPlayer2.Player")
    {
        // Get answers with the value wrapped in a D-Bus variant, which is unwrapped below. A
        // failed call gives an invalid QVariant, which callers' conversions turn into "", 0 or
        // false, so a polling check simply tries again.
        const QDBusMessage reply = ask(bus, "org.freedesktop.DBus.Properties", "Get", {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QVariant();
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    static QVariantMap metadata(QDBusConnection& bus)
    {
        // A map nested in a variant arrives still marshalled, as a QDBusArgument, and has to be
        // cast to be read. If the property could not be fetched the result is an empty map.
        return qdbus_cast<QVariantMap>(property(bus, "Metadata").value<QDBusArgument>());
    }
    static QDBusMessage control(QDBusConnection& bus, const QString& method, const QVariantList& args = {})
    {
        return ask(bus, "org.mpris.MediaPlayer2.Player", method, args);
    }

private slots:
    // Runs once before the tests. The clip lasts 30 seconds, and the length and seek checks below
    // rest on that figure.
    void initTestCase()
    {
        QVERIFY(MediaFixture::makeVideo(media.filePath("episode.mp4"), 30, 600, true));
    }

    // One session from start to stop: idle state, metadata, pause and play, seeking, volume, stop.
    // The steps build on each other, so each begins in the state the one before it left.
    void withSessionBus()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        QVERIFY(fixture.start(BackEndFixture::mainScene()));
        fixture.backEnd->command("busy|stop");
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow*>(fixture.root())));

        const QString id = "runningman";
        // The programme's record and banner are in place before the play command names their id,
        // because the title, artist and art address expected below come from them.
        saveJson(QJsonObject{{"id", id}, {"title", "런닝맨"}, {"channel", "SBS"}}, fixture.backEnd->m_pathProgram + "/" + id);
        QFile banner(fixture.backEnd->m_pathBanner + "/" + id);
        QVERIFY(banner.open(QIODevice::WriteOnly));
        // The content is no image; the test compares only the address of the file.
        banner.write("banner");
        banner.close();

        MediaControls controls(fixture.backEnd->m_bridge, fixture.backEnd->m_queue, fixture.backEnd->m_paths, fixture.backEnd->m_store);
        QVERIFY(controls.isRegistered());
        // A connection under its own name is separate from sessionBus(), so calls and signals
        // travel through the bus daemon instead of being delivered inside one connection.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop");
        QVERIFY(bus.isConnected());
        ChangeRecorder recorder;
        // Connected before anything plays, so that the first changes are recorded too.
        QVERIFY(bus.connect(MediaControls::kService, MediaControls::kPath, "org.freedesktop.DBus.Properties",
                            "PropertiesChanged", &recorder, SLOT(changed(QString, QVariantMap, QStringList))));

        // With nothing played yet the service still answers: it is stopped, and the track id is
        // the path MPRIS reserves for having no track.
        QCOMPARE(property(bus, "PlaybackStatus").toString(), QString("Stopped"));
        QCOMPARE(metadata(bus).value("mpris:trackid").value<QDBusObjectPath>().path(),
                 QString("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

        const QString hash = "0123456789abcdef0123456789abcdef01234567";
        const QString file = media.filePath("episode.mp4");
        // The fields come back in the metadata: the hash ends the track id, the id selects the
        // programme record and 410 becomes part of the title.
        fixture.backEnd->command("play|" + file + "|" + hash + "|" + id + "|410|0");
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("m_isPlaying").toBool(), 15000);
        QTRY_COMPARE(property(bus, "PlaybackStatus").toString(), QString("Playing"));

        // What the desktop shows: the programme, the episode, the length and the banner.
        QTRY_VERIFY(metadata(bus).value("mpris:length").toLongLong() > 0);
        // One snapshot for all the checks below, taken only once the length is known.
        const QVariantMap meta = metadata(bus);
        QCOMPARE(meta.value("xesam:title").toString(), QString("런닝맨 410회"));
        QCOMPARE(meta.value("xesam:album").toString(), QString("런닝맨"));
        QCOMPARE(meta.value("xesam:artist").toStringList(), QStringList{"SBS"});
        // MPRIS gives lengths in microseconds, so 30 seconds are 30000000, with a tolerance of one
        // second.
        QVERIFY(qAbs(meta.value("mpris:length").toLongLong() - 30000000) < 1000000);
        QCOMPARE(meta.value("mpris:artUrl").toString(),
                 QUrl::fromLocalFile(fixture.backEnd->m_pathBanner + "/" + id).toString());
        // Kept for SetPosition further down, which has to name the track it applies to.
        const QString track = meta.value("mpris:trackid").value<QDBusObjectPath>().path();
        QCOMPARE(track, "/tv/zebo/episode/" + hash);

        // The media key: pause and play again, as the player bar's button does.
        recorder.changes.clear();
        // The reply shows only that the call was accepted; the player's own state is waited for
        // separately.
        QCOMPARE(control(bus, "PlayPause").type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY(!player()->property("m_isPlaying").toBool());
        QCOMPARE(property(bus, "PlaybackStatus").toString(), QString("Paused"));
        QTRY_VERIFY(ChangeRecorder::count(recorder.changes, "PlaybackStatus", "Paused") > 0);
        // One signal for the change: any second one was sent before the next change's, which
        // the bus delivers in order.
        fixture.backEnd->setProperty("_VOLUME_", "m_value", 0.9);
        QTRY_VERIFY(std::any_of(recorder.changes.begin(), recorder.changes.end(),
                                [](const QVariantMap& m) { return m.contains("Volume"); }));
        // Valid only now that the volume signal has arrived: a repeated "Paused" sent earlier
        // would already be in the list.
        QCOMPARE(ChangeRecorder::count(recorder.changes, "PlaybackStatus", "Paused"), 1);
        // Play, Pause and PlayPause each start from the opposite state: paused, playing, paused,
        // playing. So every wait sees a real change and cannot pass on the old state.
        control(bus, "Play");
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("m_isPlaying").toBool(), 10000);
        control(bus, "Pause");
        QTRY_VERIFY(!player()->property("m_isPlaying").toBool());
        control(bus, "PlayPause");
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("m_isPlaying").toBool(), 10000);

        // Seeking: to an absolute position of this track, and by an offset. The player reloads
        // the file to resume, so the seek waits until it plays on.
        const int resumed = video()->property("position").toInt();
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("position").toInt() > resumed + 200, 10000);
        // The argument types have to match the method's D-Bus signature, hence the object path and
        // the explicit 64-bit integers. 20000000 microseconds are the 20000 milliseconds looked
        // for in the player's position.
        control(bus, "SetPosition", {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(20000000)});
        QTRY_VERIFY(video()->property("position").toInt() >= 20000);
        QTRY_VERIFY(property(bus, "Position").toLongLong() >= 20000000);
        // Six seconds back from about 20000 ms gives about 14000. The limit of 17000 leaves some 3
        // seconds for playback in between, yet cannot be met if the seek does nothing.
        control(bus, "Seek", {qlonglong(-6000000)});
        QTRY_VERIFY(video()->property("position").toInt() < 17000);

        // The desktop's volume slider moves the player bar's to the same figure.
        const QDBusMessage set = ask(bus, "org.freedesktop.DBus.Properties", "Set",
                                     {"org.mpris.MediaPlayer2.Player", "Volume",
                                      QVariant::fromValue(QDBusVariant(0.25))});
        QCOMPARE(set.type(), QDBusMessage::ReplyMessage);
        // Checked at the player bar first and then on the bus, so both ends must agree on 0.25.
        QTRY_VERIFY(qAbs(fixture.backEnd->getProperty("_VOLUME_", "m_value").toDouble() - 0.25) < 0.01);
        QVERIFY(qAbs(property(bus, "Volume").toDouble() - 0.25) < 0.01);

        control(bus, "Stop");
        QTRY_VERIFY(!player()->property("m_isPlaying").toBool());
        // m_isPlaying is false both when paused and when stopped; only the status tells the two
        // apart.
        QTRY_COMPARE(property(bus, "PlaybackStatus").toString(), QString("Stopped"));
        fixture.stop();
    }

    // A press of ↑ over the playing picture: the desktop's volume is the figure the window
    // shows, not the curve the player is given.
    void volumeIsTheFigureShown()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        QVERIFY(fixture.start(BackEndFixture::mainScene()));
        fixture.backEnd->command("busy|stop");
        auto* window = qobject_cast<QQuickWindow*>(fixture.root());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MediaControls controls(fixture.backEnd->m_bridge, fixture.backEnd->m_queue, fixture.backEnd->m_paths, fixture.backEnd->m_store);
        QVERIFY(controls.isRegistered());
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop-volume");
        ChangeRecorder recorder;
        QVERIFY(bus.connect(MediaControls::kService, MediaControls::kPath, "org.freedesktop.DBus.Properties",
                            "PropertiesChanged", &recorder, SLOT(changed(QString, QVariantMap, QStringList))));
        fixture.backEnd->command("play|" + media.filePath("episode.mp4") + "|" + QString(40, 'd') + "|x|1|0");
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("m_isPlaying").toBool(), 15000);
        // A known starting point: one key press adds 0.05, so 0.8 becomes the 85 and 0.85 expected
        // below.
        fixture.backEnd->setProperty("_VOLUME_", "m_value", 0.8);
        // Qt Quick gives an item active focus only in an active window, so the key is sent after
        // activation.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Up);
        QTRY_COMPARE(fixture.backEnd->getProperty("_TV_CENTER_", "text").toString(), QString("85 / 100"));
        // The tolerance only absorbs floating-point rounding, as 0.8 plus a step need not equal
        // the literal 0.85 bit for bit.
        QTRY_VERIFY(qAbs(property(bus, "Volume").toDouble() - 0.85) < 1e-6);
        // The change to 0.8 may have been signalled as well, so the search is for a signal with
        // the new figure and not for any Volume.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(recorder.changes.begin(), recorder.changes.end(), [](const QVariantMap& m) {
                                     return m.contains("Volume") && qAbs(m.value("Volume").toDouble() - 0.85) < 1e-6;
                                 }), 10000);
        fixture.stop();
    }

    // One change of episode tells the desktop once, with the whole title: no half-made title
    // ("", the programme alone) before it and no repeat after it.
    void oneMetadataPerEpisode()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        QVERIFY(fixture.start(BackEndFixture::mainScene()));
        fixture.backEnd->command("busy|stop");
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow*>(fixture.root())));
        saveJson(QJsonObject{{"id", "runningman"}, {"title", "런닝맨"}, {"channel", "SBS"}},
                 fixture.backEnd->m_pathProgram + "/runningman");
        MediaControls controls(fixture.backEnd->m_bridge, fixture.backEnd->m_queue, fixture.backEnd->m_paths, fixture.backEnd->m_store);
        QVERIFY(controls.isRegistered());
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop-metadata");
        ChangeRecorder recorder;
        QVERIFY(bus.connect(MediaControls::kService, MediaControls::kPath, "org.freedesktop.DBus.Properties",
                            "PropertiesChanged", &recorder, SLOT(changed(QString, QVariantMap, QStringList))));
        fixture.backEnd->command("play|" + media.filePath("episode.mp4") + "|" + QString(40, '1') + "|runningman|685|0");
        QTRY_COMPARE_WITH_TIMEOUT(metadata(bus).value("xesam:title").toString(), QString("런닝맨 685회"), 15000);
        // The first episode is waited for down to its length, so that its own metadata signals are
        // in before the list is cleared.
        QTRY_VERIFY_WITH_TIMEOUT(metadata(bus).value("mpris:length").toLongLong() > 0, 15000);

        // The second episode gets its own file, hash and number, which makes it a real change of
        // track.
        QVERIFY(QFile::copy(media.filePath("episode.mp4"), media.filePath("next.mp4")));
        recorder.changes.clear();
        fixture.backEnd->command("play|" + media.filePath("next.mp4") + "|" + QString(40, '2') + "|runningman|686|0");
        // Lists the title of every recorded Metadata signal, in order. Signals without Metadata
        // are passed over, but metadata lacking a title adds an empty string, so a half-made
        // announcement shows up in the comparison.
        const auto titles = [&recorder] {
            QStringList list;
            for (const QVariantMap& m : recorder.changes)
                if (m.contains("Metadata"))
                    list << qdbus_cast<QVariantMap>(m.value("Metadata").value<QDBusArgument>()).value("xesam:title").toString();
            return list;
        };
        QTRY_VERIFY_WITH_TIMEOUT(titles().contains("런닝맨 686회"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(metadata(bus).value("mpris:length").toLongLong() > 0, 15000);
        // A change after it marks where its signals end: the bus delivers them in order.
        fixture.backEnd->setProperty("_VOLUME_", "m_value", 0.3);
        QTRY_VERIFY_WITH_TIMEOUT(ChangeRecorder::count(recorder.changes, "Volume", QVariant(0.3)) > 0, 10000);
        // Comparing the whole list checks number and content at once: an intermediate title or a
        // repeat would add an entry.
        QCOMPARE(titles(), QStringList{"런닝맨 686회"});
        fixture.stop();
    }

    // What the desktop may set, what the player then does, what the desktop reads back and the
    // one PropertiesChanged it is told.
    void settable_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected"); // read back; unchanged when refused
        QTest::addColumn<bool>("signalled");
        const QString player = "org.mpris.MediaPlayer2.Player";
        const QString root = "org.mpris.MediaPlayer2";
        // The values here differ from the 0.1 that settable() later sets as its marker, so the
        // marker's signal is not counted as this row's.
        QTest::newRow("volume") << player << "Volume" << QVariant(0.25) << QVariant(0.25) << true;
        QTest::newRow("rate") << player << "Rate" << QVariant(1.5) << QVariant(1.5) << true;
        QTest::newRow("slowest rate") << player << "Rate" << QVariant(0.5) << QVariant(0.5) << true;
        // 3.0 lies above the MaximumRate of 2.0, so the rate stays at 1.0 and nothing is
        // announced.
        QTest::newRow("rate beyond the range") << player << "Rate" << QVariant(3.0) << QVariant(1.0) << false;
        // Fullscreen belongs to the root interface, which is why the interface is a column of its
        // own.
        QTest::newRow("full screen") << root << "Fullscreen" << QVariant(true) << QVariant(true) << true;
    }
    void settable()
    {
        QFETCH(QString, interface);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        QFETCH(bool, signalled);
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        QVERIFY(fixture.start(BackEndFixture::mainScene()));
        fixture.backEnd->command("busy|stop");
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow*>(fixture.root())));
        MediaControls controls(fixture.backEnd->m_bridge, fixture.backEnd->m_queue, fixture.backEnd->m_paths, fixture.backEnd->m_store);
        QVERIFY(controls.isRegistered());
        // Asking for a name that is already connected returns the existing connection, so the rows
        // of this test share one. The recorder is new for each row.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop-settable");
        ChangeRecorder recorder;
        QVERIFY(bus.connect(MediaControls::kService, MediaControls::kPath, "org.freedesktop.DBus.Properties",
                            "PropertiesChanged", &recorder, SLOT(changed(QString, QVariantMap, QStringList))));
        fixture.backEnd->command("play|" + media.filePath("episode.mp4") + "|" + QString(40, 'e') + "|x|1|0");
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("m_isPlaying").toBool(), 15000);
        QCOMPARE(property(bus, "CanSetFullscreen", "org.mpris.MediaPlayer2").toBool(), true);
        // The limits behind the rate rows: 0.5 is accepted as the lower limit itself, 3.0 is
        // beyond the upper one.
        QCOMPARE(property(bus, "MinimumRate").toDouble(), 0.5);
        QCOMPARE(property(bus, "MaximumRate").toDouble(), 2.0);

        // Set expects its third argument as a D-Bus variant; without the QDBusVariant wrapper the
        // bare type would be sent and the signature would not match.
        const QDBusMessage set = ask(bus, "org.freedesktop.DBus.Properties", "Set",
                                     {interface, name, QVariant::fromValue(QDBusVariant(value))});
        // Expected for the refused rate too: it is ignored with a normal reply, not answered with
        // an error.
        QCOMPARE(set.type(), QDBusMessage::ReplyMessage);
        // Selects the list for the row's interface. The marker below is always looked up in
        // recorder.changes, because Volume is a player property.
        QList<QVariantMap>& changes = interface == "org.mpris.MediaPlayer2" ? recorder.rootChanges : recorder.changes;
        if (signalled) {
            QTRY_COMPARE_WITH_TIMEOUT(property(bus, name, interface), expected, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(ChangeRecorder::count(changes, name, expected) > 0, 10000);
        }
        // A change after it marks where its signals end: the bus delivers them in order.
        fixture.backEnd->setProperty("_VOLUME_", "m_value", 0.1);
        QTRY_VERIFY_WITH_TIMEOUT(ChangeRecorder::count(recorder.changes, "Volume", QVariant(0.1)) > 0, 10000);
        // A refused value gives nothing to wait for, so it is read only after the marker, when the
        // event loop has had time to act on the Set.
        if (!signalled)
            QCOMPARE(property(bus, name, interface), expected);
        // Counted since the recorder was connected. For the refused row, expected is the unchanged
        // 1.0, so even a needless announcement of the old rate would fail.
        QCOMPARE(ChangeRecorder::count(changes, name, expected), signalled ? 1 : 0);
        fixture.stop();
    }

    // Next and previous are the programme's neighbouring episodes in the catalogue: what the
    // desktop is told it can do, and the episode the button then watches.
    void neighbours_data()
    {
        QTest::addColumn<QString>("episode");
        QTest::addColumn<bool>("canPrevious");
        QTest::addColumn<bool>("canNext");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("watched"); // the search started; empty for none
        // The expected line carries the programme id, the neighbour's number and the date it is
        // listed under. From 1 the next is 2, under the later date.
        QTest::newRow("first, next") << "1" << false << true << "Next" << "search|start|show|2|2026.12.12|1";
        QTest::newRow("first, previous") << "1" << false << true << "Previous" << "";
        QTest::newRow("middle, next") << "2" << true << true << "Next" << "search|start|show|3|2026.12.12|1";
        // Going back from 2 crosses to the earlier date, while going forward stays within the same
        // one, as 2 and 3 share an entry.
        QTest::newRow("middle, previous") << "2" << true << true << "Previous" << "search|start|show|1|2026.12.05|1";
        QTest::newRow("last, next") << "3" << true << false << "Next" << "";
        // Episode 9 is not in the catalogue, so it has no neighbours on either side and the button
        // starts nothing.
        QTest::newRow("not listed") << "9" << false << false << "Previous" << "";
    }
    void neighbours()
    {
        QFETCH(QString, episode);
        QFETCH(bool, canPrevious);
        QFETCH(bool, canNext);
        QFETCH(QString, method);
        QFETCH(QString, watched);
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        QVERIFY(fixture.start(BackEndFixture::mainScene()));
        fixture.backEnd->command("busy|stop");
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow*>(fixture.root())));
        // The catalogue maps a date to its episode numbers, joined by "|". The two entries here
        // yield the order 1, 2, 3, on which the rows of neighbours_data() rest.
        saveJson(QJsonObject{{"id", "show"}, {"title", "쇼"},
                             {"episode", QJsonObject{{"2026.12.05", "1"}, {"2026.12.12", "2|3"}}}},
                 fixture.backEnd->m_pathProgram + "/show");
        MediaControls controls(fixture.backEnd->m_bridge, fixture.backEnd->m_queue, fixture.backEnd->m_paths, fixture.backEnd->m_store);
        QVERIFY(controls.isRegistered());
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop-neighbours");
        ChangeRecorder recorder;
        QVERIFY(bus.connect(MediaControls::kService, MediaControls::kPath, "org.freedesktop.DBus.Properties",
                            "PropertiesChanged", &recorder, SLOT(changed(QString, QVariantMap, QStringList))));
        // Both are false before anything plays, so a later true is a change that has to be
        // signalled.
        QCOMPARE(property(bus, "CanGoNext").toBool(), false);
        QCOMPARE(property(bus, "CanGoPrevious").toBool(), false);

        fixture.backEnd->command("play|" + media.filePath("episode.mp4") + "|" + QString(40, 'f') + "|show|" + episode + "|0");
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("m_isPlaying").toBool(), 15000);
        QTRY_COMPARE(property(bus, "CanGoNext").toBool(), canNext);
        QCOMPARE(property(bus, "CanGoPrevious").toBool(), canPrevious);
        // Only a value that turns true is looked for among the signals; one that stays false has
        // no change to announce.
        if (canNext)
            QTRY_VERIFY(ChangeRecorder::count(recorder.changes, "CanGoNext", true) > 0);
        if (canPrevious)
            QTRY_VERIFY(ChangeRecorder::count(recorder.changes, "CanGoPrevious", true) > 0);

        QStringList lines;
        // Connected only once the episode plays, so the list holds the lines run from here on.
        connect(fixture.backEnd, &BackEnd::lineRan, this, [&lines](const QString& line) { lines << line; });
        // A normal reply is expected even at the ends of the list, where the call has no episode
        // to go to.
        QCOMPARE(control(bus, method).type(), QDBusMessage::ReplyMessage);
        // A line queued after the call marks where what it queued ends.
        fixture.backEnd->command("cursor|show");
        QTRY_VERIFY_WITH_TIMEOUT(lines.contains("cursor|show"), 10000);
        const QStringList searches = lines.filter("search|start|");
        // Exactly one search or none: a second one, or one for another episode or date, makes the
        // lists differ.
        QCOMPARE(searches, watched.isEmpty() ? QStringList() : QStringList{watched});
        fixture.stop();
    }

    // Without a bus the object must still be usable: construction leaves it unregistered, and
    // direct calls return normally. Covering the whole class takes two runs, one with a session
    // bus and one without.
    void noSessionBus()
    {
        if (QDBusConnection::sessionBus().isConnected())
            QSKIP("a session bus is there");
        QVERIFY(fixture.start(BackEndFixture::mainScene()));
        MediaControls controls(fixture.backEnd->m_bridge, fixture.backEnd->m_queue, fixture.backEnd->m_paths, fixture.backEnd->m_store);
        QVERIFY(!controls.isRegistered());
        // Called directly as a C++ method, as there is no bus to send it over. Nothing has been
        // played, so the status is still "Stopped" afterwards.
        controls.playPause();
        QCOMPARE(controls.playbackStatus(), QString("Stopped"));
        fixture.stop();
    }
};

// The moc include after it is needed because both Q_OBJECT classes are defined in this .cpp and
// not in a header.
ZEBO_TEST_MAIN(TestMpris)
#include "tst_mpris.moc"
