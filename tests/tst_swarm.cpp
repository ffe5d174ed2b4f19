#include "TestMain.h"

#include "BackEndFixture.h"
#include "CommandLog.h"
#include "DelayProxy.h"
#include "MediaFixture.h"
#include "ScreenSampler.h"
#include "Seeder.h"
#include "backend/BackEnd.h"
#include "stream/torrent/TorrentHandles.h"

#include <QSettings>

#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

// What a bad swarm does to the episode on the real window, with loopback seeders under Xvfb: a
// seed whose every piece is corrupt is told on the TV page until a good one is found.
class TestSwarm : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    QTemporaryDir altered;
    BackEndFixture fixture;
    BackEnd*& backEnd = fixture.backEnd;
    CommandLog* log = nullptr;

    QObject* player() { return backEnd->find("_PLAYER_"); }
    QObject* video() { return player()->property("m_player").value<QObject*>(); }
    QString bottom() { return ScreenSampler(fixture.engine).text("_TV_BOTTOM_"); }
    lt::torrent_handle handle(const QString& hash) { return TorrentHandles::find(backEnd->m_torrent, hash); }

    // ZEBO dials the peer itself, once: none of these seeders dials ZEBO.
    void dial(const QString& hash, int port)
    {
        handle(hash).connect_peer(lt::tcp::endpoint(lt::make_address("127.0.0.1"), std::uint16_t(port)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(MediaFixture::makeVideo(media.filePath("Show.E01.mp4"), 20, 2000, true));
        // The same name with a byte of every 16 KiB block flipped: no piece passes its check.
        QFile good(media.filePath("Show.E01.mp4"));
        QVERIFY(good.open(QIODevice::ReadOnly));
        QByteArray bytes = good.readAll();
        for (int i = 100; i < bytes.size(); i += 16 * 1024)
            bytes[i] = char(~bytes.at(i));
        QFile bad(altered.filePath("Show.E01.mp4"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        QCOMPARE(bad.write(bytes), qint64(bytes.size()));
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

    // The only seed sends corrupt pieces: the TV page says so within a generous bound, and keeps
    // saying it; a good seed that comes later takes it away and the picture comes.
    void corruptSeedToldUntilAGoodOne()
    {
        Seeder corrupt(2 * 1024 * 1024);
        const QString hash = corrupt.seedCorrupt(media.filePath("Show.E01.mp4"), 256 * 1024, altered.path());
        QVERIFY(!hash.isEmpty());
        backEnd->m_playback.found({hash, QString(), QString(), QString(), QString()}, false);
        dial(hash, corrupt.port());

        const QString told = QString::fromUtf8("받은 데이터가 손상되어 다른 피어를 찾고 있습니다");
        QTRY_COMPARE_WITH_TIMEOUT(bottom(), told, 60000);
        // On loopback the library tells peers apart by their port as well, and the corrupt seed's
        // connections back to ZEBO come from new ports that no ban has caught yet: from here on it
        // takes none, so what follows is the good seed's alone.
        corrupt.refuse("127.0.0.1");
        const QString other = ScreenSampler::bottomOtherThan(fixture.engine, told, 5000);
        QVERIFY2(other.isEmpty(), qPrintable(other));
        QCOMPARE(video()->property("framesRendered").toInt(), 0);

        Seeder good(2 * 1024 * 1024);
        QCOMPARE(good.seed(media.filePath("Show.E01.mp4"), 256 * 1024), hash);
        good.connectTo(backEnd->m_torrent.listenPort());
        QTRY_VERIFY_WITH_TIMEOUT(bottom() != told, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        QVERIFY(!bottom().contains(told));
    }

};

ZEBO_TEST_MAIN(TestSwarm)
#include "tst_swarm.moc"
