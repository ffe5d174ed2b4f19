#include "TestMain.h"

#include "BackEndFixture.h"
#include "CommandLog.h"
#include "SettledFrame.h"
#include "MediaFixture.h"
#include "Seeder.h"
#include "backend/BackEnd.h"
#include "storage/FileUtil.h"
#include "stream/torrent/VideoFiles.h"

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTextCodec>
#include <QWheelEvent>

// The player bar's tracks and controls through the real window and its libmpv player, under
// Xvfb: a Matroska file made with ffmpeg holds two audio tracks (Korean by default, English) and
// two subtitle tracks (English by default, Korean).
class TestTracks : public QObject
{
    Q_OBJECT

    QTemporaryDir media;
    BackEndFixture fixture;
    BackEnd*& backEnd = fixture.backEnd;
    CommandLog* log = nullptr;

    QQuickWindow* window() { return fixture.window(); }
    QObject* player() { return backEnd->find("_PLAYER_"); }
    QObject* video() { return player()->property("m_player").value<QObject*>(); }
    QObject* choice() { return backEnd->find("_TRACK_CHOICE_"); }

    static bool writeText(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
    static bool makeFile(const QString& dir)
    {
        // One line for the whole minute, in large white letters over a flat blue picture, so what
        // a subtitle adds to a frame stands out.
        if (!writeText(dir + "/eng.srt", "1\n00:00:00,000 --> 00:01:00,000\nSUBTITLE LINE\n")
            || !writeText(dir + "/kor.srt", "1\n00:00:00,000 --> 00:01:00,000\nKOREAN LINE\n"))
            return false;
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=0x203050:size=640x360:rate=25",
                                "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                                "-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000",
                                "-i", dir + "/eng.srt", "-i", dir + "/kor.srt", "-t", "60",
                                "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3", "-map", "4",
                                "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                "-c:a", "aac", "-c:s", "srt",
                                "-metadata:s:a:0", "language=kor", "-metadata:s:a:1", "language=eng",
                                "-metadata:s:s:0", "language=eng", "-metadata:s:s:1", "language=kor",
                                "-disposition:a:0", "default", "-disposition:a:1", "0",
                                "-disposition:s:0", "default", "-disposition:s:1", "0", dir + "/tracks.mkv"});
        return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
    }

    void startBackEnd() { QVERIFY(fixture.startWindow()); }
    // The file opens paused or playing, and libmpv has listed its tracks.
    void play(const QString& path, const QString& hash, bool paused)
    {
        backEnd->command(QString("play|%1|%2|tracks|1|%3").arg(path, hash, paused ? "1" : "0"));
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("audioTracks").toList().size(), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("subtitleTracks").toList().size(), 2, 30000);
    }
    // The centre of row index of the open track list, in window coordinates.
    QPoint rowCentre(int index)
    {
        // A repeater's rows are children of the column as items only.
        QList<QQuickItem*> rows;
        QList<QQuickItem*> pending{qobject_cast<QQuickItem*>(choice())};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (item->objectName() == "_CHOICE_ROW_" && item->isVisible())
                rows << item;
            pending << item->childItems();
        }
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        if (index >= rows.size())
            return {-1, -1};
        return rows.at(index)->mapToScene(QPointF(rows.at(index)->width() / 2, rows.at(index)->height() / 2)).toPoint();
    }
    // The rows above row end in which two pictures differ: [first, last], or [-1, -1].
    static QPair<int, int> changedRows(const QImage& a, const QImage& b, int end)
    {
        int first = -1, last = -1;
        for (int y = 0; y < qMin(end, qMin(a.height(), b.height())); ++y) {
            for (int x = 0; x < qMin(a.width(), b.width()); ++x) {
                if (qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40) {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
            }
        }
        return {first, last};
    }

    // The rows a subtitle track adds to the frame, and the frame with it.
    // Only the rows above row end count: below, the player bar's position moves on.
    void subtitleRows(QPair<int, int>* rows, QImage* with, int end, int track = 1)
    {
        *rows = {-1, -1};
        video()->setProperty("subtitleTrack", 0);
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("subtitleTrack").toInt(), 0, 30000);
        const QImage without = SettledFrame::grab(window());
        video()->setProperty("subtitleTrack", track);
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("subtitleTrack").toInt(), track, 30000);
        // The text comes with the next frames libmpv draws.
        const bool drawn = QTest::qWaitFor([&] {
            *with = SettledFrame::grab(window());
            *rows = changedRows(without, *with, end);
            return rows->first >= 0;
        }, 30000);
        Q_UNUSED(drawn)
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(qml);
        QVERIFY(QDir().mkpath(ZEBO_BINARY_DIR "/screenshots"));
        QVERIFY(makeFile(media.path()));
        // A folder torrent's content: an MP4 of the same flat picture and a SAMI file in CP949
        // beside it.
        QVERIFY(QDir().mkpath(media.filePath("show")));
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-y", "-loglevel", "error", "-i", media.filePath("tracks.mkv"), "-map", "0:v", "-map", "0:a:0",
                                "-c", "copy", "-movflags", "+faststart", media.filePath("show/Show.E01.mp4")});
        QVERIFY(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0);
        const QString sami = QString::fromUtf8("<SAMI><HEAD><STYLE TYPE=\"text/css\"><!--\nP { font-size:20pt; }\n"
                                               ".KRCC { Name:Korean; lang:ko-KR; }\n--></STYLE></HEAD><BODY>\n"
                                               "<SYNC Start=0><P Class=KRCC>안녕하세요 자막입니다\n"
                                               "<SYNC Start=59000><P Class=KRCC>&nbsp;\n</BODY></SAMI>\n");
        QTextCodec* cp949 = QTextCodec::codecForName("CP949");
        QVERIFY(cp949);
        const QByteArray bytes = cp949->fromUnicode(sami);
        QVERIFY(bytes != sami.toUtf8());
        QVERIFY(writeText(media.filePath("show/Show.E01.smi"), bytes));
        // The same episode with a SubRip file in UTF-16 (little-endian, with its byte order mark).
        QVERIFY(QDir().mkpath(media.filePath("show16")));
        QVERIFY(QFile::copy(media.filePath("show/Show.E01.mp4"), media.filePath("show16/Show.E01.mp4")));
        const QString srt = QString::fromUtf8("1\r\n00:00:00,000 --> 00:00:59,000\r\n안녕하세요 자막입니다\r\n\r\n");
        QByteArray utf16("\xFF\xFE");
        for (const QChar c : srt)
            utf16 += char(c.unicode() & 0xff) + QByteArray(1, char(c.unicode() >> 8));
        QVERIFY(writeText(media.filePath("show16/Show.E01.ko.srt"), utf16));
    }
    void init()
    {
        log = new CommandLog;
        QSettings().setValue("showHelp", "0");
    }
    void cleanup()
    {
        fixture.stop();
        delete log;
    }

    // Each track chosen from the lists (keys for audio, the mouse and keys for subtitles) is
    // the one libmpv plays; the languages chosen are those the next file starts with.
    void chooseTracks()
    {
        startBackEnd();
        const QString file = media.filePath("tracks.mkv");
        play(file, QString(40, 'a'), false);
        // The file's own defaults first.
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("audioTrack").toInt(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("subtitleTrack").toInt(), 1, 30000);

        // A opens the audio list on the track playing, its languages by name under a heading;
        // Up on the first row stays there, Down Down ends on English, the last, and Return
        // chooses it.
        QTest::keyClick(window(), Qt::Key_A);
        QTRY_VERIFY(choice()->property("visible").toBool());
        QCOMPARE(choice()->property("m_title").toString(), QString("음성"));
        QCOMPARE(choice()->property("m_rows").toStringList(), (QStringList{"한국어", "영어"}));
        QCOMPARE(choice()->property("m_current").toInt(), 0);
        SettledFrame::grab(window()).save(QStringLiteral(ZEBO_BINARY_DIR "/screenshots/tracks-audio.png"));
        QTest::keyClick(window(), Qt::Key_Up);
        QCOMPARE(choice()->property("m_focus").toInt(), 0);
        QTest::keyClick(window(), Qt::Key_Down);
        QTest::keyClick(window(), Qt::Key_Down);
        QCOMPARE(choice()->property("m_focus").toInt(), 1);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(!choice()->property("visible").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("audioTrack").toInt(), 2, 30000);

        // The subtitle button lists none and both tracks; a click on a row chooses it.
        QMetaObject::invokeMethod(backEnd->find("_SUBTITLES_"), "clicked");
        QTRY_VERIFY(choice()->property("visible").toBool());
        QCOMPARE(choice()->property("m_title").toString(), QString("자막"));
        QCOMPARE(choice()->property("m_rows").toStringList(), (QStringList{"자막 없음", "영어", "한국어"}));
        QCOMPARE(choice()->property("m_current").toInt(), 1);
        const QImage list = SettledFrame::grab(window());
        list.save(QStringLiteral(ZEBO_BINARY_DIR "/screenshots/tracks-subtitles.png"));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, rowCentre(2));
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("subtitleTrack").toInt(), 2, 30000);
        // Down on the last row stays on it: C Down Down Return keeps Korean, it does not turn
        // the subtitles off.
        QTest::keyClick(window(), Qt::Key_C);
        QTRY_VERIFY(choice()->property("visible").toBool());
        QCOMPARE(choice()->property("m_current").toInt(), 2);
        QTest::keyClick(window(), Qt::Key_Down);
        QTest::keyClick(window(), Qt::Key_Down);
        QCOMPARE(choice()->property("m_focus").toInt(), 2);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(!choice()->property("visible").toBool());
        QCOMPARE(player()->property("m_subtitleLanguage").toString(), QString("kor"));
        // C and Return on the first row: no subtitles.
        QTest::keyClick(window(), Qt::Key_C);
        QTRY_VERIFY(choice()->property("visible").toBool());
        QCOMPARE(choice()->property("m_current").toInt(), 2);
        QTest::keyClick(window(), Qt::Key_Up);
        QTest::keyClick(window(), Qt::Key_Up);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("subtitleTrack").toInt(), 0, 30000);
        // And Korean again, the last choice.
        QTest::keyClick(window(), Qt::Key_C);
        QTRY_VERIFY(choice()->property("visible").toBool());
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, rowCentre(2));
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("subtitleTrack").toInt(), 2, 30000);

        // The next file starts in the languages chosen, not with its own defaults.
        QVERIFY(QFile::copy(file, media.filePath("next.mkv")));
        play(media.filePath("next.mkv"), QString(40, 'b'), false);
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("source").toString(), "file:" + media.filePath("next.mkv"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("audioTrack").toInt(), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("subtitleTrack").toInt(), 2, 30000);
    }

    // With the player bar shown, the subtitle's text lies whole above the bar's top edge: what
    // the subtitle adds to the frame ends above it, and is as tall as with the bar away.
    void subtitleAboveTheBar()
    {
        startBackEnd();
        // Playing: the picture is one flat colour throughout, so frames differ by the subtitle only.
        play(media.filePath("tracks.mkv"), QString(40, 'c'), false);
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("playbackState").toInt(), 1, 30000);
        QObject* tv = backEnd->find("_PAGE_TV_");
        QVERIFY(tv);
        // The bar away: the text at mpv's usual place, whole.
        QMetaObject::invokeMethod(tv, "clean", Q_ARG(QVariant, true));
        QTRY_VERIFY(backEnd->getProperty("_MAIN_", "m_cleanScreen").toBool());
        QPair<int, int> away;
        QImage frame;
        subtitleRows(&away, &frame, window()->height());
        QVERIFY2(away.first >= 0, "no subtitle drawn with the bar away");
        const int height = away.second - away.first + 1;

        QMetaObject::invokeMethod(tv, "clean", Q_ARG(QVariant, false));
        QTRY_VERIFY(!backEnd->getProperty("_MAIN_", "m_cleanScreen").toBool());
        auto* bar = qobject_cast<QQuickItem*>(player());
        QTRY_COMPARE_WITH_TIMEOUT(int(bar->y() + bar->height()), window()->height(), 10000);
        const int barTop = int(bar->mapToScene(QPointF(0, 0)).y());
        QPair<int, int> shown;
        subtitleRows(&shown, &frame, barTop);
        frame.save(QStringLiteral(ZEBO_BINARY_DIR "/screenshots/subtitle-above-bar.png"));
        QVERIFY2(shown.first >= 0, "no subtitle drawn with the bar shown");
        // Text cut by the bar would end on the row just above it, and be shorter.
        QVERIFY2(shown.second < barTop - 1,
                 qPrintable(QString("the text reaches row %1, the bar starts at %2").arg(shown.second).arg(barTop)));
        QVERIFY2(qAbs(shown.second - shown.first + 1 - height) <= 2,
                 qPrintable(QString("%1 rows of text with the bar, %2 without")
                                .arg(shown.second - shown.first + 1).arg(height)));

        // The subtitle list leaves the text it is about in sight: it ends above it.
        QTest::keyClick(window(), Qt::Key_C);
        QTRY_VERIFY(choice()->property("visible").toBool());
        auto* list = qobject_cast<QQuickItem*>(choice());
        const QRectF rect = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        SettledFrame::grab(window()).save(QStringLiteral(ZEBO_BINARY_DIR "/screenshots/tracks-over-subtitle.png"));
        QVERIFY2(rect.bottom() < shown.first,
                 qPrintable(QString("the list reaches row %1, the subtitle starts at %2").arg(rect.bottom()).arg(shown.first)));
    }

    // A subtitle file beside the video in a folder torrent (a SAMI file in CP949, a SubRip file
    // in UTF-16): fetched first, handed to the player as it is, and its Korean text shown.
    void subtitleFileInTheTorrent_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("SAMI in CP949") << "show";
        QTest::newRow("SubRip in UTF-16") << "show16";
    }
    void subtitleFileInTheTorrent()
    {
        QFETCH(QString, folder);
        Seeder seeder(4 * 1024 * 1024);
        const QString hash = seeder.seed(media.filePath(folder), 64 * 1024);
        QVERIFY(!hash.isEmpty());
        startBackEnd();
        backEnd->m_playback.found({hash, "show", "1", QString(), QString()}, false);
        QCOMPARE(backEnd->m_playback.status(), QString("connecting"));
        seeder.connectTo(backEnd->m_torrent.listenPort());

        QTRY_VERIFY_WITH_TIMEOUT(player()->property("m_isPlaying").toBool(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        int id = 0;
        QString file;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (const QVariant& t : video()->property("subtitleTracks").toList()) {
                if (t.toMap().value("external").toBool()) {
                    id = t.toMap().value("id").toInt();
                    file = t.toMap().value("file").toString();
                }
            }
            return id > 0;
        }(), 60000);
        // The file of the torrent itself, not a converted copy.
        QVERIFY2(file.startsWith(backEnd->m_pathCache + "/" + hash + "/"), qPrintable(file));
        QVERIFY(!QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/subtitles"));

        auto* bar = qobject_cast<QQuickItem*>(player());
        const int barTop = int(bar->mapToScene(QPointF(0, 0)).y());
        QPair<int, int> rows;
        QImage frame;
        subtitleRows(&rows, &frame, barTop, id);
        if (folder == "show")
            frame.save(QStringLiteral(ZEBO_BINARY_DIR "/screenshots/subtitle-file.png"));
        QVERIFY2(rows.first >= 0, "no text drawn for the subtitle file");
        QVERIFY(rows.second < barTop - 1);
        // The text on the picture is the Korean of the file.
        QString shown;
        QTRY_VERIFY_WITH_TIMEOUT(QMetaObject::invokeMethod(video(), "subtitleText", Q_RETURN_ARG(QString, shown))
                                     && shown == QString::fromUtf8("안녕하세요 자막입니다"),
                                 30000);
    }

    // A subtitle file far larger than any real one is neither fetched nor read (it is logged),
    // and the episode plays without it.
    void oversizedSubtitleFileIsSkipped()
    {
        const QString dir = media.filePath("big");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(QFile::copy(media.filePath("show/Show.E01.mp4"), dir + "/Show.E01.mp4"));
        {
            QFile big(dir + "/Show.E01.srt");
            QVERIFY(big.open(QIODevice::WriteOnly));
            const QByteArray cue("1\n00:00:00,000 --> 00:00:59,000\nBIG FILE LINE\n\n");
            const QByteArray block = cue.repeated(int(1024 * 1024 / cue.size()) + 1).left(1024 * 1024);
            for (int i = 0; i < 100; ++i)
                QVERIFY(big.write(block) == block.size());
        }
        Seeder seeder(4 * 1024 * 1024);
        const QString hash = seeder.seed(dir, 256 * 1024);
        QVERIFY(!hash.isEmpty());
        startBackEnd();
        backEnd->m_playback.found({hash, "show", "1", QString(), QString()}, false);
        seeder.connectTo(backEnd->m_torrent.listenPort());
        QTRY_VERIFY_WITH_TIMEOUT(CommandLog::messages().filter("SUBTITLE FILE SKIPPED Show.E01.srt").size() == 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(player()->property("m_isPlaying").toBool(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("position").toInt() > 1000, 60000);
        for (const QVariant& t : video()->property("subtitleTracks").toList())
            QVERIFY(!t.toMap().value("external").toBool());
        QVERIFY(CommandLog::starting("subtitle|").isEmpty());
    }

    // A torrent of two videos of unlike sizes, found for no episode in particular: the bar lists
    // both in their order with the larger one playing; E01 picked with the keys plays, and E02, never wanted, stays off the disk. The
    // pick is the history record's, so the episode opens with it again.
    void fileInTheTorrent()
    {
        const QString dir = media.filePath("season");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(MediaFixture::makeVideo(dir + "/Show.E01.mp4", 12, 300, true));
        QVERIFY(MediaFixture::makeVideo(dir + "/Show.E02.mp4", 12, 1200, true));
        // A trickle until the pick, so that E02, opened first, has no whole piece by then.
        Seeder seeder(8 * 1024);
        const QString hash = seeder.seed(dir, 256 * 1024, nullptr, true);
        QVERIFY(!hash.isEmpty());
        startBackEnd();
        backEnd->m_playback.found({hash, "season", QString(), QString(), QString()}, false);
        seeder.connectTo(backEnd->m_torrent.listenPort());

        QTRY_COMPARE_WITH_TIMEOUT(player()->property("m_files").toStringList().size(), 2, 60000);
        const QStringList rows = player()->property("m_files").toStringList();
        QVERIFY2(rows.at(0).startsWith("Show.E01.mp4") && rows.at(1).startsWith("Show.E02.mp4"), qPrintable(rows.join(", ")));
        QCOMPARE(player()->property("m_fileRow").toInt(), 1);
        const QList<VideoFiles::File> files = VideoFiles::of(backEnd->m_torrent, hash);
        QCOMPARE(files.size(), 2);
        const int e01 = files.at(0).index;
        const int e02 = files.at(1).index;

        QMetaObject::invokeMethod(backEnd->find("_FILES_"), "clicked");
        QTRY_VERIFY(choice()->property("visible").toBool());
        QCOMPARE(choice()->property("m_rows").toStringList(), rows);
        QCOMPARE(choice()->property("m_current").toInt(), 1);
        QVERIFY(QDir().mkpath(ZEBO_BINARY_DIR "/screenshots/player"));
        SettledFrame::grab(window()).save(QStringLiteral(ZEBO_BINARY_DIR "/screenshots/player/file-picker.png"));
        QTest::keyClick(window(), Qt::Key_Up);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(!choice()->property("visible").toBool());
        seeder.setUploadRate(0);

        QTRY_VERIFY_WITH_TIMEOUT(video()->property("source").toString().endsWith("/Show.E01.mp4"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("framesRendered").toInt() > 0, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(VideoFiles::progress(backEnd->m_torrent, hash).value(e01), files.at(0).size, 60000);
        // E01 whole and playing on: a download that went on to the next file would be at it now.
        const int position = video()->property("position").toInt();
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("position").toInt() > position + 2000, 60000);
        // E02's first piece may have been on its way when the pick came; nothing more of it.
        QVERIFY(VideoFiles::progress(backEnd->m_torrent, hash).value(e02, -1) <= 256 * 1024);
        QCOMPARE(player()->property("m_fileRow").toInt(), 0);
        QCOMPARE(backEnd->m_playLog.record(hash).value("fileIndex").toInt(-1), e01);

        // Opened again (as after a restart), the episode comes with E01.
        backEnd->command("monitor|" + hash + "|season|1|0");
        QVERIFY(backEnd->m_monitor.filePath().endsWith("/Show.E01.mp4"));
        QCOMPARE(player()->property("m_fileRow").toInt(), 0);
    }

    // Elapsed and total time while the bar shows; speed by keys and from its list, as libmpv
    // reports it; mute by key and button; the wheel over the picture turns the volume.
    void controls()
    {
        startBackEnd();
        play(media.filePath("tracks.mkv"), QString(40, 'd'), false);
        QObject* time = backEnd->find("_TIME_");
        QVERIFY(time);
        QTRY_VERIFY_WITH_TIMEOUT(time->property("text").toString().endsWith(" / 1:00"), 30000);
        QVERIFY(time->property("visible").toBool());
        const QString before = time->property("text").toString();
        QTRY_VERIFY_WITH_TIMEOUT(time->property("text").toString() != before, 30000);

        QTest::keyClick(window(), Qt::Key_BracketRight);
        QTest::keyClick(window(), Qt::Key_BracketRight);
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("speed").toDouble(), 1.5, 30000);
        QMetaObject::invokeMethod(backEnd->find("_SPEED_"), "clicked");
        QTRY_VERIFY(choice()->property("visible").toBool());
        QCOMPARE(choice()->property("m_rows").toStringList().value(choice()->property("m_current").toInt()),
                 QString::fromUtf8("1.5×"));
        window()->grabWindow().save(QStringLiteral(ZEBO_BINARY_DIR "/screenshots/speeds.png"));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, rowCentre(0));
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("speed").toDouble(), 0.5, 30000);
        QTest::keyClick(window(), Qt::Key_BracketLeft);
        QTRY_COMPARE_WITH_TIMEOUT(video()->property("speed").toDouble(), 0.5, 30000);

        QTest::keyClick(window(), Qt::Key_M);
        QTRY_VERIFY_WITH_TIMEOUT(video()->property("muted").toBool(), 30000);
        QMetaObject::invokeMethod(backEnd->find("_MUTE_"), "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(!video()->property("muted").toBool(), 30000);

        // Two notches down and one up over the middle of the picture.
        const qreal volume = video()->property("volume").toDouble();
        const QPointF middle(window()->width() / 2, window()->height() / 2);
        const auto wheel = [&](int notches) {
            QWheelEvent event(middle, window()->mapToGlobal(middle.toPoint()), QPoint(), QPoint(0, 120 * notches),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(window(), &event);
        };
        wheel(-2);
        QTRY_VERIFY(video()->property("volume").toDouble() < volume);
        const qreal lower = video()->property("volume").toDouble();
        wheel(1);
        QTRY_VERIFY(video()->property("volume").toDouble() > lower);
    }
};

ZEBO_TEST_MAIN(TestTracks)
#include "tst_tracks.moc"
