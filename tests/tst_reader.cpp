#include "TestMain.h"

#include "BackEndFixture.h"

#include "MediaFixture.h"
#include "Seeder.h"
#include "backend/BackEnd.h"
#include "storage/FileUtil.h"
#include "stream/torrent/PieceReader.h"
#include "stream/torrent/TorrentHandles.h"
#include "stream/torrent/StreamRegistry.h"

#include <QElapsedTimer>

#include <functional>
#include <QQmlApplicationEngine>
#include <QSettings>

#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <mpv/client.h>
#include <mpv/stream_cb.h>

// Playback that outruns the download, through the piece-aware reader: a headless libmpv reads
// a file that a capped loopback seeder is still sending.
class TestReader : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    BackEndFixture fixture;
    QQmlApplicationEngine* engine = nullptr;
    BackEnd* backEnd = nullptr;
    mpv_handle* mpv = nullptr;

    // Adds the seeded torrent by hash and registers its file as a stream once the metadata is in.
    QString stream(Seeder& seeder, const QString& hash, const QString& name)
    {
        backEnd->m_torrent.addByHash(hash, backEnd->m_pathCache + "/" + hash);
        seeder.connectTo(backEnd->m_torrent.listenPort());
        if (!QTest::qWaitFor([&] { return bool(TorrentHandles::find(backEnd->m_torrent, hash).torrent_file()); }, 20000))
            return QString();
        const lt::torrent_handle handle = TorrentHandles::find(backEnd->m_torrent, hash);
        const auto info = handle.torrent_file();
        StreamRegistry::Entry entry;
        entry.handle = handle;
        entry.offset = 0;
        entry.size = info->total_size();
        entry.pieceLength = info->piece_length();
        entry.pieceCount = info->num_pieces();
        const QString path = backEnd->m_pathCache + "/" + hash + "/" + name;
        StreamRegistry::add(path, entry);
        return path;
    }

    void startPlayer(const QString& path)
    {
        mpv = mpv_create();
        QVERIFY(mpv);
        mpv_set_option_string(mpv, "vo", "null");
        mpv_set_option_string(mpv, "ao", "null");
        mpv_set_option_string(mpv, "cache", "yes");
        mpv_set_option_string(mpv, "cache-pause", "yes");
        QCOMPARE(mpv_initialize(mpv), 0);
        PieceReader::install(mpv);
        mpv_observe_property(mpv, 1, "paused-for-cache", MPV_FORMAT_FLAG);
        mpv_observe_property(mpv, 2, "time-pos", MPV_FORMAT_DOUBLE);
        const QString url = PieceReader::urlFor(path);
        QVERIFY(url.startsWith("zebo://"));
        const QByteArray u = url.toUtf8();
        const char* args[] = {"loadfile", u.constData(), nullptr};
        QCOMPARE(mpv_command(mpv, args), 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(MediaFixture::makeVideo(media.filePath("clip.mp4"), 10, 2000, true));
    }
    void init()
    {
        QVERIFY(fixture.start());
        engine = fixture.engine;
        backEnd = fixture.backEnd;
    }
    void cleanup()
    {
        if (mpv)
            mpv_terminate_destroy(mpv);
        mpv = nullptr;
        fixture.stop();
    }

    void playbackWaitsAtTheEdgeAndGoesOn()
    {
        const qint64 size = QFileInfo(media.filePath("clip.mp4")).size();
        // About 200 kB/s against a video of about 260 kB/s: playback catches up with the download.
        Seeder seeder(200 * 1000);
        const QString hash = seeder.seed(media.filePath("clip.mp4"), 256 * 1024);
        const QString path = stream(seeder, hash, "clip.mp4");
        QVERIFY(!path.isEmpty());
        const qint64 waitsBefore = PieceReader::waits();
        QElapsedTimer clock;
        clock.start();
        startPlayer(path);

        bool stalled = false;
        double furthest = 0;
        int endReason = -1;
        while (endReason < 0 && clock.elapsed() < 90000) {
            mpv_event* event = mpv_wait_event(mpv, 0.05);
            QCoreApplication::processEvents();
            if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
                auto* p = static_cast<mpv_event_property*>(event->data);
                if (event->reply_userdata == 1 && p->format == MPV_FORMAT_FLAG && *static_cast<int*>(p->data))
                    stalled = true;
                if (event->reply_userdata == 2 && p->format == MPV_FORMAT_DOUBLE)
                    furthest = qMax(furthest, *static_cast<double*>(p->data));
            } else if (event->event_id == MPV_EVENT_END_FILE) {
                endReason = static_cast<mpv_event_end_file*>(event->data)->reason;
            }
        }
        QCOMPARE(endReason, int(MPV_END_FILE_REASON_EOF));
        QVERIFY(furthest > 9.0);
        QVERIFY(PieceReader::waits() > waitsBefore);
        QVERIFY2(stalled, "playback never waited for the download");
        // It took as long as the download, not as long as the video.
        QVERIFY(clock.elapsed() > size * 1000 / (200 * 1000) - 3000);
    }

    // A seek far beyond what is downloaded: the reader moves its deadlines to the pieces from
    // there on (dropping the ones it had set before), and playback goes on from the new place.
    void seekBeyondTheDownload()
    {
        const qint64 size = QFileInfo(media.filePath("clip.mp4")).size();
        const int pieceLength = 64 * 1024;
        Seeder seeder(150 * 1000);
        const QString hash = seeder.seed(media.filePath("clip.mp4"), pieceLength);
        const QString path = stream(seeder, hash, "clip.mp4");
        QVERIFY(!path.isEmpty());
        startPlayer(path);

        auto waitFor = [this](const std::function<bool(mpv_event*)>& done, int ms) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < ms) {
                mpv_event* event = mpv_wait_event(mpv, 0.05);
                QCoreApplication::processEvents();
                if (event->event_id == MPV_EVENT_END_FILE)
                    return false;
                if (done(event))
                    return true;
            }
            return false;
        };
        auto timePos = [](mpv_event* event) {
            auto* p = static_cast<mpv_event_property*>(event->data);
            return event->event_id == MPV_EVENT_PROPERTY_CHANGE && event->reply_userdata == 2
                           && p->format == MPV_FORMAT_DOUBLE
                       ? *static_cast<double*>(p->data)
                       : -1.0;
        };
        QVERIFY(waitFor([&](mpv_event* e) { return timePos(e) > 0.2; }, 30000));

        const lt::torrent_handle handle = TorrentHandles::find(backEnd->m_torrent, hash);
        const int target = int(size * 8 / 10 / pieceLength);
        QVERIFY(!handle.have_piece(lt::piece_index_t(target)));
        const char* args[] = {"seek", "8", "absolute+keyframes", nullptr};
        QCOMPARE(mpv_command(mpv, args), 0);
        // Playing from there (a keyframe up to two seconds before), with no decoder error: the
        // player restarts there and the position moves on.
        QVERIFY(waitFor([&](mpv_event* e) { return e->event_id == MPV_EVENT_PLAYBACK_RESTART; }, 60000));
        QVERIFY(waitFor([&](mpv_event* e) { return timePos(e) > 8.3; }, 60000));
        QVERIFY(PieceReader::windowStart() >= target - 6);
        // The piece at the new place came ahead of the ones in between.
        QVERIFY(handle.have_piece(lt::piece_index_t(target)));
        QVERIFY(!handle.status(lt::torrent_handle::query_pieces).is_seeding);
    }

    // The player may cancel a stream a moment after it closed it (its cancel token lives on
    // until the stream is freed, and a stop on another thread triggers it): that cancel, or any
    // call after the close, must touch nothing.
    void callsAfterClose()
    {
        QByteArray uri = ("zebo://" + media.filePath("clip.mp4")).toUtf8();
        mpv_stream_cb_info info{};
        QCOMPARE(PieceReader::open(nullptr, uri.data(), &info), 0);
        char buffer[16];
        QCOMPARE(info.read_fn(info.cookie, buffer, sizeof buffer), int64_t(sizeof buffer));
        QCOMPARE(info.size_fn(info.cookie), int64_t(QFileInfo(media.filePath("clip.mp4")).size()));
        info.close_fn(info.cookie);
        info.cancel_fn(info.cookie);
        QVERIFY(info.read_fn(info.cookie, buffer, sizeof buffer) < 0);
        QVERIFY(info.seek_fn(info.cookie, 0) < 0);
        QVERIFY(info.size_fn(info.cookie) < 0);
        info.close_fn(info.cookie);

        // A second stream gets a cookie of its own: the first one's stays dead.
        mpv_stream_cb_info second{};
        QCOMPARE(PieceReader::open(nullptr, uri.data(), &second), 0);
        QVERIFY(second.cookie != info.cookie);
        info.cancel_fn(info.cookie);
        QCOMPARE(second.read_fn(second.cookie, buffer, sizeof buffer), int64_t(sizeof buffer));
        second.close_fn(second.cookie);
    }

    void stopWhileAReadWaits()
    {
        Seeder seeder(10 * 1000); // a piece takes about 25 seconds
        const QString hash = seeder.seed(media.filePath("clip.mp4"), 256 * 1024);
        const QString path = stream(seeder, hash, "clip.mp4");
        QVERIFY(!path.isEmpty());
        startPlayer(path);
        QTRY_VERIFY_WITH_TIMEOUT(PieceReader::waitingPiece() >= 0, 10000);
        QElapsedTimer clock;
        clock.start();
        const char* args[] = {"stop", nullptr};
        QCOMPARE(mpv_command(mpv, args), 0);
        bool ended = false;
        while (!ended && clock.elapsed() < 5000) {
            mpv_event* event = mpv_wait_event(mpv, 0.05);
            ended = event->event_id == MPV_EVENT_END_FILE;
        }
        QVERIFY(ended);
        QVERIFY(clock.elapsed() < 2000);
    }
};

ZEBO_TEST_MAIN(TestReader)
#include "tst_reader.moc"
