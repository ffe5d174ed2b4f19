#include "TestMain.h"

#include "CommandLog.h"
#include "MediaFixture.h"
#include "Publisher.h"
#include "SampleContent.h"
#include "Seeder.h"
#include "backend/BackEnd.h"
#include "storage/FileUtil.h"
#include "stream/player/Probe.h"
#include "stream/torrent/TorrentHandles.h"

#include <QBitArray>
#include <QElapsedTimer>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <memory>

#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

// Built under AddressSanitizer (scripts/test-asan.sh), where some orderings in time no longer hold.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// An episode from info-hash to picture: the loopback seeder, the real back end and the real
// window with its libmpv player, under Xvfb.
class TestWatch : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    QTemporaryDir* movies = nullptr;
    QQmlApplicationEngine* engine = nullptr;
    BackEnd* backEnd = nullptr;
    CommandLog* log = nullptr;

    void startBackEnd(bool drain = true)
    {
        engine = new QQmlApplicationEngine;
        engine->load(QUrl("qrc:/_qml/main.qml"));
        QVERIFY(!engine->rootObjects().isEmpty());
        backEnd = new BackEnd(engine);
        CommandLog::follow(backEnd);
        if (!drain)
            return;
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_queue.lines().isEmpty() && backEnd->m_scripts.settled(), 10000);
        backEnd->command("busy|stop");
        auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A frame drawn: the player's render context exists, as it does long before a click.
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        window->update();
        QVERIFY(swapped.wait(20000));
    }
    void stopBackEnd()
    {
        delete backEnd;
        backEnd = nullptr;
        delete engine;
        engine = nullptr;
    }
    // What the search does once it has a hash: the torrent is added and the seeder dials in.
    void stream(Seeder& seeder, const QString& hash)
    {
        backEnd->m_playback.found({hash, "runningman", "410", QString()}, false);
        QCOMPARE(backEnd->m_playback.status(), QString("connecting"));
        seeder.connectTo(backEnd->m_torrent.listenPort());
    }
    // The publisher serving dir on loopback at 8 MiB/s, as the data server and the search engine
    // of the back end about to start.
    std::unique_ptr<Publisher> publish(const QString& dir)
    {
        Publisher::Options options;
        options.contentDir = dir;
        options.port = 0;
        options.uploadRate = 8 * 1024 * 1024;
        auto publisher = std::make_unique<Publisher>(options);
        if (!publisher->start()) {
            qWarning() << publisher->error();
            return nullptr;
        }
        QSettings().setValue("deployment/dataServer", publisher->base());
        QSettings().setValue("deployment/searchBase", publisher->base());
        return publisher;
    }
    QObject* player() { return backEnd->find("_PLAYER_"); }
    QObject* video() { return player()->property("m_player").value<QObject*>(); }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(qml);
        QVERIFY(QDir().mkpath(ZEBO_BINARY_DIR "/screenshots"));
        QVERIFY(MediaFixture::makeVideo(media.filePath("tail.mp4"), 20, 7500, false));
        QVERIFY(MediaFixture::makeVideo(media.filePath("head.mp4"), 20, 7500, true));
        QVERIFY(MediaFixture::makeVideo(media.filePath("silent.mp4"), 20, 7500, true, false));
        // Long enough that a few seconds of play at twice its bit rate leave most of it to come.
        QVERIFY(MediaFixture::makeVideo(media.filePath("long.mp4"), 60, 2000, true));
        QVERIFY(QFileInfo(media.filePath("tail.mp4")).size() > 16 * 1024 * 1024);
    }
    void init()
    {
        log = new CommandLog;
        movies = new QTemporaryDir;
        QSettings().setValue("cacheLocation", movies->path());
        QSettings().setValue("showHelp", "0");
    }
    void cleanup()
    {
        stopBackEnd();
        delete movies;
        delete log;
        TestProfile::resetSettings();
        removeDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    }

    // A video item may go at any moment (the window closes, the program quits) while mpv and
    // the render thread are still busy with it: neither may reach it afterwards. Each round
    // removes the item at another point of its first frames.
    void playerRemovedWhilePlaying()
    {
        startBackEnd();
        auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        QQmlComponent component(engine);
        component.setData("import Zebo.Media 1.0\nMpvPlayer { width: 640; height: 360 }", QUrl());
        for (int round = 0; round < 12; ++round) {
            auto* item = qobject_cast<MpvPlayer*>(component.create());
            QVERIFY2(item, qPrintable(component.errorString()));
            item->setParentItem(window->contentItem());
            item->setSource(media.filePath("silent.mp4"));
            item->play();
            QTRY_VERIFY_WITH_TIMEOUT(item->framesRendered() > round % 4, 10000);
            delete item;
        }
    }

    void watch_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("indexAtEnd");
        QTest::addColumn<int>("cap");
        // Many small pieces and a slow swarm, so that fetching a fixed window first would show.
        QTest::newRow("index at the end") << "tail.mp4" << true << 1536 * 1024;
        QTest::newRow("index at the start") << "head.mp4" << false << 8 * 1024 * 1024;
        QTest::newRow("video without audio") << "silent.mp4" << false << 8 * 1024 * 1024;
    }

    void watch()
    {
        QFETCH(QString, file);
        QFETCH(bool, indexAtEnd);
        QFETCH(int, cap);
        Seeder seeder(cap);
        const int pieceLength = 256 * 1024;
        const QString hash = seeder.seed(media.filePath(file), pieceLength);
        const int pieceCount = int((QFileInfo(media.filePath(file)).size() + pieceLength - 1) / pieceLength);
        startBackEnd();
        const int ownCores = Probe::ownCores();
        stream(seeder, hash);

        QList<Monitor::State> states;
        QSet<QString> statuses;
        const QString playLine = backEnd->m_pathCache + "/" + hash + "/" + file;
        const bool handedOver = QTest::qWaitFor([&] {
            if (states.isEmpty() || states.last() != backEnd->m_monitor.state())
                states << backEnd->m_monitor.state();
            statuses << backEnd->m_monitor.view().statusLine();
            return CommandLog::lines().contains("play|" + playLine + "|" + hash + "|runningman|410|0");
        }, 60000);
        if (!handedOver)
            qWarning() << states << CommandLog::lines() << CommandLog::messages().mid(0, 60);
        QVERIFY(handedOver);
        // While the file opens the status counts against the whole episode, not the few pieces
        // wanted at that moment.
        const QString episodeSize = "/" + QString::number(QFileInfo(media.filePath(file)).size() / 1000000) + " MB";
        for (const QString& status : qAsConst(statuses))
            QVERIFY2(!status.contains(" MB") || status.contains(episodeSize), qPrintable(status));
        // The probe reads the header, the index wherever it sits and the first frames through the
        // piece-aware reader: play starts with those pieces, not after a 14 MiB head window, and
        // without a second buffering phase for an index at the end.
        QVERIFY(!states.contains(Monitor::State::OpeningTail));
        QVERIFY(states.contains(Monitor::State::Approved) || backEnd->m_monitor.state() == Monitor::State::Playing);
        const QBitArray present = backEnd->m_monitor.presentAtPlay;
        QCOMPARE(present.size(), pieceCount);
        QVERIFY(present.testBit(0));
        QCOMPARE(present.testBit(pieceCount - 1), indexAtEnd || present.count(true) == pieceCount);
        // Once playing, the file's last piece (where a Matroska file keeps its seek index) comes
        // with the first pieces, not after the whole middle of the file. Not under the
        // sanitizers: there the instrumented player reads the index so late that the loopback
        // seed has sent the whole file by then.
        if (!present.testBit(pieceCount - 1) && !kSanitized) {
            const lt::torrent_handle handle = TorrentHandles::find(backEnd->m_torrent, hash);
            int presentWithLast = -1;
            QVERIFY(QTest::qWaitFor([&] {
                const lt::torrent_status status = handle.status(lt::torrent_handle::query_pieces);
                if (!status.pieces.get_bit(lt::piece_index_t(pieceCount - 1)))
                    return false;
                presentWithLast = status.pieces.count();
                return true;
            }, 45000));
            QVERIFY2(presentWithLast < pieceCount * 9 / 10,
                     qPrintable(QString("the last piece came with %1 of %2 pieces").arg(presentWithLast).arg(pieceCount)));
        }

        // The player plays, and its position moves on.
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("m_isPlaying").toBool(), 45000);
        QCOMPARE(backEnd->getProperty("_MAIN_TAB_", "m_currentIndex").toInt(), 0);
        const int first = video()->property("position").toInt();
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("position").toInt() > first + 1000, 45000);
        // On a busy machine the render thread may lag the clock: the picture comes, later.
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 45000);
        // From the hash to the picture, the file was opened once, by the window's player: the
        // answer that it plays came from there, not from a second player core.
        QCOMPARE(Probe::ownCores(), ownCores);
        QTRY_VERIFY_WITH_TIMEOUT(CommandLog::lines().contains("keepalive|on"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_monitor.view().statusLine().contains(" MB    "), 20000);
        const int drawn = video()->property("framesRendered").toInt();
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > drawn, 30000);
        auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        const QImage frame = window->grabWindow();
        frame.save(QStringLiteral(ZEBO_BINARY_DIR "/screenshots/playing-") + QFileInfo(file).baseName() + ".png");

        // History: the play log and the record the monitor keeps.
        const int record = backEnd->m_playLog.find(2, hash, -1, QString());
        QVERIFY(record >= 0);
        // Eight fields, and the episode's length as a ninth once the player has told it.
        const QStringList entry = backEnd->m_playLog.m_entries.at(record);
        QVERIFY2(entry.size() == 8 || (entry.size() == 9 && entry.at(8).toLongLong() > 0), qPrintable(entry.join('|')));
        const QJsonObject history = loadJson(backEnd->m_pathHistory + "/" + hash);
        QCOMPARE(history.value("fileName").toString(), file);
        QCOMPARE(QSettings().value("lastHash").toString(), hash);

        // Pausing logs the position; after a restart the next play starts there. Far enough
        // in that a start from the beginning cannot pass for it.
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("position").toInt() > 6000, 45000);
        QMetaObject::invokeMethod(player(), "playPause");
        QTRY_VERIFY(!player()->property("m_isPlaying").toBool());
        const int position = video()->property("position").toInt();
        QTRY_VERIFY(!CommandLog::lines().filter(QString("log|seek|%1|%2|").arg(hash).arg(position)).isEmpty());
        // The position reaches the play log and the history record, where the next play reads it.
        QCOMPARE(backEnd->m_playLog.m_entries.at(backEnd->m_playLog.find(2, hash, -1, QString())).at(5),
                 QString::number(position));
        QTRY_COMPARE(loadJson(backEnd->m_pathHistory + "/" + hash).value("seek").toInt(), position);
        stopBackEnd();

        startBackEnd();
        const int again = backEnd->m_playLog.find(2, hash, -1, QString());
        QCOMPARE(backEnd->m_playLog.m_entries.at(again).at(5), QString::number(position));
        const int before = CommandLog::lines().size();
        backEnd->command("play|" + playLine + "|" + hash + "|runningman|410|1");
        // Opened paused at the stored position: the first picture is there, and nothing logs a
        // position the player has not reached.
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 45000);
        QTRY_COMPARE(video()->property("playbackState").toInt(), 2);
        QVERIFY2(qAbs(video()->property("position").toInt() - position) < 2500,
                 qPrintable(QString("at %1, stored %2").arg(video()->property("position").toInt()).arg(position)));
        for (const QString& line : CommandLog::lines().mid(before)) {
            if (line.startsWith("log|seek|" + hash + "|"))
                QVERIFY2(qAbs(line.section('|', 3, 3).toInt() - position) < 2500, qPrintable(line));
        }
        QVERIFY(backEnd->m_playLog.m_entries.last().at(3).contains('.'));
    }
    // The page says it waits for data only while the picture stands for want of it. A swarm at
    // about twice the episode's bit rate keeps the player's read-ahead at the download's edge,
    // which is the normal rhythm of a stream: no waiting shown while the picture moves. A jump
    // beyond the download on a slow swarm shows it, with a percentage that only rises, and it
    // goes once the picture moves again.
    // The cache page while an episode downloads: "받는 중" until its torrent is complete, then,
    // without leaving the page, the file's size and the total against the limit.
    void cachePageFollowsTheDownload()
    {
        const QString file = media.filePath("head.mp4");
        const qint64 size = QFileInfo(file).size();
        Seeder seeder(2 * 1024 * 1024);
        const QString hash = seeder.seed(file, 256 * 1024);
        startBackEnd();
        QObject* cache = backEnd->find("_PAGE_CACHE_");
        QObject* total = backEnd->find("_CACHE_TOTAL_");
        auto* list = cache->property("m_list").value<QObject*>();
        // The texts of the listed episode's row: its name and its size.
        auto shown = [list]() {
            QStringList texts;
            if (auto* row = list->property("currentItem").value<QQuickItem*>())
                for (QQuickItem* c : row->childItems())
                    if (c->inherits("QQuickText"))
                        texts << c->property("text").toString();
            return texts;
        };
        stream(seeder, hash);
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 1, 45000);
        backEnd->setProperty("_MAIN_TAB_", "m_currentIndex", 5);
        QCOMPARE(shown().value(0), QString("head.mp4"));
        QVERIFY(!backEnd->m_torrent.isComplete(hash));
        QCOMPARE(shown().value(1), QString("받는 중"));
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_torrent.isComplete(hash), 60000);
        const QString mb = QString::number(qRound(double(size) / (1024 * 1024))) + " MB";
        QTRY_COMPARE_WITH_TIMEOUT(shown().value(1), mb, 20000);
        QCOMPARE(total->property("text").toString(), "사용 중 " + mb + " / 최대 50 GB");
    }

    // The library stops a torrent whose file cannot be written; the TV page says so instead of
    // waiting for a picture that will not come. A directory stands where the episode goes.
    void diskErrorIsTold()
    {
        const QString file = media.filePath("head.mp4");
        Seeder seeder(2 * 1024 * 1024);
        const QString hash = seeder.seed(file, 256 * 1024);
        startBackEnd();
        QVERIFY(QDir().mkpath(backEnd->m_pathCache + "/" + hash + "/head.mp4/blocked"));
        stream(seeder, hash);
        QObject* bottom = backEnd->find("_TV_BOTTOM_");
        QVERIFY(bottom);
        // A folder stands where the file goes: said in the window's words, not the system's.
        QTRY_COMPARE_WITH_TIMEOUT(bottom->property("text").toString(),
                                  QString("파일을 저장할 수 없습니다: 같은 이름의 폴더나 파일이 이미 있습니다 (%1)")
                                      .arg(QDir(backEnd->m_pathCache + "/" + hash).absolutePath()), 60000);
        QVERIFY(bottom->property("visible").toBool());
    }

    void waitingShownOnlyWhileStanding()
    {
        const QString file = media.filePath("long.mp4");
        const qint64 size = QFileInfo(file).size();
        // 60 s of video: twice its bit rate.
        Seeder seeder(int(size / 60 * 2));
        const int pieceLength = 256 * 1024;
        const QString hash = seeder.seed(file, pieceLength);
        startBackEnd();
        stream(seeder, hash);
        QObject* phase = backEnd->find("_PHASE_");
        QVERIFY(phase);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("m_isPlaying").toBool(), 60000);
        const QRegularExpression waiting("^" + QString::fromUtf8("데이터를 받는 중입니다") + " (\\d{1,3})%$");
        // The percentage shown, or -1 while no waiting is shown.
        const auto shown = [&] {
            const QRegularExpressionMatch m = waiting.match(phase->property("text").toString());
            return phase->property("visible").toBool() && m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        // Shown at two looks in a row with the picture moving in between: shown while it moves.
        const auto watchFor = [&](int untilMs, int boundMs, int* lastPercent) {
            QElapsedTimer clock;
            clock.start();
            int position = video()->property("position").toInt();
            int before = shown();
            while (video()->property("position").toInt() < untilMs) {
                if (clock.elapsed() > boundMs)
                    return QString("the picture did not reach %1 ms").arg(untilMs);
                QTest::qWait(50);
                const int now = video()->property("position").toInt();
                const int percent = shown();
                if (before >= 0 && percent >= 0 && now > position)
                    return QString("\"%1\" shown while the picture moved from %2 to %3 ms")
                        .arg(phase->property("text").toString()).arg(position).arg(now);
                if (percent >= 0) {
                    if (lastPercent) {
                        if (percent < *lastPercent)
                            return QString("the percentage went down from %1 to %2").arg(*lastPercent).arg(percent);
                        *lastPercent = percent;
                    }
                } else if (lastPercent) {
                    *lastPercent = 0; // a new wait starts from its own beginning
                }
                position = now;
                before = percent;
            }
            return QString();
        };
        const int start = video()->property("position").toInt();
        QString fault = watchFor(start + 6000, 90000, nullptr);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // A jump to a piece that is not there yet, with the swarm slowed down.
        seeder.setUploadRate(128 * 1024);
        const lt::torrent_handle handle = TorrentHandles::find(backEnd->m_torrent, hash);
        const lt::torrent_status status = handle.status(lt::torrent_handle::query_pieces);
        const int pieceCount = status.pieces.size();
        const int duration = video()->property("duration").toInt();
        int missing = -1;
        for (int i = pieceCount * 3 / 4; i < pieceCount - 2 && missing < 0; ++i)
            if (!status.pieces.get_bit(lt::piece_index_t(i)) && !status.pieces.get_bit(lt::piece_index_t(i + 1)))
                missing = i;
        if (missing < 0)
            QSKIP("the whole end of the file came before the jump");
        const int target = int(qint64(duration) * (qint64(missing) * pieceLength + pieceLength / 2) / size);
        QMetaObject::invokeMethod(video(), "seek", Q_ARG(int, target));
        QTRY_VERIFY_WITH_TIMEOUT(shown() >= 0, 30000);
        auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        window->grabWindow().save(QStringLiteral(ZEBO_BINARY_DIR "/screenshots/buffering.png"));
        // While it waits, the percentage only rises; then the swarm speeds up and the picture
        // moves on without the words.
        int lastPercent = shown();
        QElapsedTimer slow;
        slow.start();
        while (slow.elapsed() < 3000 && shown() >= 0) {
            QTest::qWait(50);
            const int percent = shown();
            if (percent >= 0) {
                QVERIFY2(percent >= lastPercent, qPrintable(QString("from %1 to %2").arg(lastPercent).arg(percent)));
                lastPercent = percent;
            }
        }
        seeder.setUploadRate(0);
        fault = watchFor(qMin(duration - 500, target + 1500), 60000, &lastPercent);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // How a fresh profile finds the data server's seeder, with nobody dialling in: through the
    // DHT node it bootstraps from, or through the deployment's tracker.
    void watchNowThroughTheWebSearch_data()
    {
        QTest::addColumn<bool>("dht");
        QTest::newRow("dht") << true;
        QTest::newRow("tracker") << false;
    }

    // Watch-now on an episode the catalogue has no hash for: the publisher's search page, a page
    // without a magnet link, the page with it, and the episode plays. Neither the catalogue's
    // nor the episode's seeder dials in.
    void watchNowThroughTheWebSearch()
    {
        QFETCH(bool, dht);
        QTemporaryDir content;
        QVERIFY(SampleContent::generate(content.path(), 0));
        QVERIFY(QFile::copy(media.filePath("head.mp4"), content.filePath("media/web.mp4")));
        QJsonArray programmes = SampleContent::readCatalogue(content.path());
        QVERIFY(!programmes.isEmpty());
        QJsonObject show = programmes.at(1).toObject();
        const QJsonObject episodes = show.value("episode").toObject();
        const QString date = episodes.keys().last();
        const QString episode = episodes.value(date).toString();
        show.insert("web", QJsonObject{{date, "media/web.mp4"}});
        programmes.replace(1, show);
        QVERIFY(SampleContent::writeCatalogue(content.path(), programmes));

        const auto publisher = publish(content.path());
        QVERIFY(publisher);
        if (dht) {
            QVERIFY(!publisher->dhtRouter().isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(publisher->dhtReady(), 20000);
            QSettings().setValue("deployment/dhtRouters", publisher->dhtRouter());
        } else {
            QSettings().setValue("deployment/trackers", publisher->base() + "/announce");
        }

        // What the program and the data server saw, for a run that fails.
        const auto dump = [&publisher] {
            const QStringList all = CommandLog::lines() + CommandLog::messages() + publisher->http().requests;
            fprintf(stderr, "%s\n", qPrintable(all.join(QLatin1Char('\n'))));
        };
        startBackEnd(false);
        if (!QTest::qWaitFor([this] { return !backEnd->m_store.m_programs.isEmpty(); }, 20000))
            dump();
        QVERIFY(!backEnd->m_store.m_programs.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_queue.lines().isEmpty(), 20000);

        const QString id = show.value("id").toString();
        QMetaObject::invokeMethod(engine->rootObjects().first(), "command",
                                  Q_ARG(QString, "search|start|" + id + "|" + episode + "|" + date + "|1"));
        const bool playing = QTest::qWaitFor([this] { return player()->property("m_isPlaying").toBool(); }, 60000);
        if (!playing)
            dump();
        QVERIFY(playing);
        QCOMPARE(player()->property("m_id").toString(), id);
        QVERIFY(publisher->http().requests.contains("/page/none"));
        QVERIFY(publisher->http().requests.contains("/page/0"));
        QCOMPARE(backEnd->m_playback.streamHash(), backEnd->m_search.m_hash);

        // Becoming a remote sender stops what plays here.
        QObject* setting = backEnd->find("_CREDIT_")->parent()->parent();
        QMetaObject::invokeMethod(setting, "remoteChanged", Q_ARG(QVariant, 4));
        QTRY_VERIFY(!player()->property("m_isPlaying").toBool());
        QVERIFY(backEnd->getProperty("_MAIN_", "m_rm").toBool());
    }

    // Every sample episode with a video, found through 검색 (the search button, no auto-play):
    // the catalogue's files and the web results carry release names, so the search keeps them;
    // the user picks the row with the episode's release name and it plays.
    void searchFindsEverySampleEpisode()
    {
        QTemporaryDir content;
        QString error;
        QVERIFY2(SampleContent::generate(content.path(), 4, &error), qPrintable(error));
        const QJsonArray programmes = SampleContent::readCatalogue(content.path());
        struct Wanted { QString id, date, episode, release; };
        QList<Wanted> wanted;
        for (const QJsonValue& v : programmes) {
            const QJsonObject p = v.toObject();
            for (const char* kind : {"media", "web"}) {
                const QJsonObject files = p.value(kind).toObject();
                for (auto it = files.begin(); it != files.end(); ++it) {
                    const QString episode = p.value("episode").toObject().value(it.key()).toString();
                    const QString release = SampleContent::releaseName(p.value("title").toString(), episode,
                                                                       it.key(), "720p");
                    QCOMPARE(QFileInfo(it.value().toString()).completeBaseName(), release);
                    wanted.append({p.value("id").toString(), it.key(), episode, release});
                }
            }
        }
        QCOMPARE(wanted.size(), 3);

        const auto publisher = publish(content.path());
        QVERIFY(publisher);
        startBackEnd(false);
        publisher->seeder().connectTo(backEnd->m_torrent.listenPort());
        QTRY_VERIFY_WITH_TIMEOUT(!backEnd->m_store.m_programs.isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(backEnd->m_queue.lines().isEmpty(), 20000);

        QObject* busy = backEnd->find("_BUSY_");
        QObject* list = backEnd->find("_LIST_FILE_");
        QObject* model = list->property("model").value<QObject*>();
        for (const Wanted& w : qAsConst(wanted)) {
            QMetaObject::invokeMethod(engine->rootObjects().first(), "command",
                                      Q_ARG(QString, "search|start|" + w.id + "|" + w.episode + "|" + w.date + "|0"));
            // The rows as the overlay lists them; the one with the release name is picked.
            int row = -1;
            QStringList rows;
            const bool listed = QTest::qWaitFor([&] {
                rows.clear();
                for (int i = 0; i < list->property("count").toInt(); ++i) {
                    QJSValue r;
                    QMetaObject::invokeMethod(model, "get", Q_RETURN_ARG(QJSValue, r), Q_ARG(int, i));
                    rows << r.property("fileName").toString();
                    if (row < 0 && rows.last().toUpper().contains(w.release.toUpper()))
                        row = i;
                }
                return row >= 0;
            }, 20000);
            QVERIFY2(listed, qPrintable(w.release + " not in " + rows.join(", ") + " "
                                        + backEnd->getProperty("_BUSY_", "m_textA").toString()));
            QCOMPARE(busy->property("m_mode").toString(), QString("search"));
            list->setProperty("currentIndex", row);
            QMetaObject::invokeMethod(busy, "ok");
            const bool playing = QTest::qWaitFor([&] {
                return player()->property("m_isPlaying").toBool() && player()->property("m_id").toString() == w.id
                       && player()->property("m_episode").toString() == w.episode;
            }, 60000);
            if (!playing)
                qWarning() << CommandLog::lines().mid(CommandLog::lines().size() - 40);
            QVERIFY2(playing, qPrintable(w.release));
            QTRY_VERIFY(!busy->property("visible").toBool());
            QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 30000);
            auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
            window->grabWindow().save(QStringLiteral(ZEBO_BINARY_DIR "/screenshots/playing-") + w.id + ".png");
        }
    }
};

ZEBO_TEST_MAIN(TestWatch)
#include "tst_watch.moc"
