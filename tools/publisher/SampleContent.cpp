/*
 * Builds content folders: JSON catalogue, painted banners and, for a few programmes, test videos
 * made by running ffmpeg. One generator works from a fixed table of shows and dates them relative
 * to today; the other derives n programmes from their index alone, so its output does not depend
 * on the day. Both create the subfolders first, gather one JSON object per programme, and write
 * the catalogue last, so a failed video leaves no new catalogue. Episodes, synopses and media are
 * tied together by a shared date key, and media and banner paths are stored relative to the
 * content folder.
 */
#include "SampleContent.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>

namespace {

// One row of the table in generate(). Rows are filled by position, so adding or moving a field
// means changing every row. The strings point at literals: id, time and rating are read as Latin-1
// and must stay ASCII, while title, channel and genre are read as UTF-8.
struct Show
{
    const char* id;
    const char* title;
    const char* channel;
    // Day names copied to the catalogue as they are; they play no part in choosing the episode
    // dates, which follow from weekday.
    QStringList day;
    const char* time;
    int startedDaysAgo;  // first broadcast
    // Any value from 0 up counts as ended, so 0 means it ended today.
    int endedDaysAgo;    // -1 while running
    // May be empty, as for battletrip; it is then written as an empty string.
    const char* rating;
    const char* genre;
    // Number given to the oldest date that is kept, not to the first broadcast ever.
    int firstEpisode;
    // Upper limit on the dates generated; dates before the first broadcast are dropped, so fewer
    // may remain.
    int episodes;
    // Must be 1 (Monday) to 7 (Sunday): generate() steps back day by day until it matches, and
    // another value would keep it looping.
    int weekday;         // Qt day of week of the broadcast
    QColor colour;
};

// Zero-padded with the year first, so keys sort by date as plain text. releaseName() depends on
// this layout when it cuts out its six digits.
QString key(const QDate& d) { return d.toString(QStringLiteral("yyyy.MM.dd")); }

void banner(const QString& path, const QString& title, const QString& channel, const QColor& colour)
{
    QImage image(640, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 240);
    // A factor of 250 divides the brightness by 2.5, so the top left corner, where the title
    // starts, gives white text more contrast.
    gradient.setColorAt(0, colour.darker(250));
    gradient.setColorAt(1, colour);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QColor(255, 255, 255, 40));
    // Each line rises 240 pixels over a width of 240. Starting at -240 lets the slanted stripes
    // cover the upper left corner too, which lines starting at 0 would miss.
    for (int x = -240; x < 640; x += 24)
        painter.drawLine(x, 240, x + 240, 0);
    // The window crops banners to wide rows (up to about 4.5:1, so only the band y 48..192 of
    // this 640x240 picture is sure to show): title and channel stay inside that band, the title
    // on one line, made smaller when it is long.
    QFont font(QStringLiteral("NanumGothic"));
    font.setBold(true);
    int size = 60;
    font.setPixelSize(size);
    // Tries 60, 56, 52 and so on down to 28, the floor, even if the title is still too wide there.
    // The limit of 576 is the picture's 640 less a margin of 32 on either side, the width of the
    // text rectangles below.
    while (size > 28 && QFontMetrics(font).horizontalAdvance(title) > 576)
        font.setPixelSize(size -= 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(32, 56, 576, 80), Qt::AlignLeft | Qt::AlignVCenter, title);
    font.setPixelSize(32);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 220));
    // The rectangle covers y 138 to 184, just below the title's 56 to 136, so both stay within the
    // band 48 to 192.
    painter.drawText(QRect(32, 138, 576, 46), Qt::AlignLeft | Qt::AlignVCenter, channel);
    painter.end();
    image.save(path);
}

// Runs ffmpeg and blocks until it ends, for at most ten minutes. On failure it returns false and,
// if error is not null, fills it with the path and what ffmpeg wrote to its error stream.
bool video(const QString& path, int seconds, const QString& pattern, int tone, bool faststart,
           QString* error)
{
    // Order matters to ffmpeg: each "-f lavfi" applies to the "-i" after it, while options after
    // both inputs apply to the output. The generated sources have no end of their own, so "-t" is
    // what stops the encoding. "-y" keeps ffmpeg from asking before it overwrites. At 4M, 45
    // seconds of video come to roughly 22 MB, and "-g 60" at 30 frames a second puts key frames at
    // most two seconds apart.
    QStringList args{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     pattern + QStringLiteral("=size=1280x720:rate=30"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(tone),
                     QStringLiteral("-t"), QString::number(seconds),
                     // A little moving noise keeps the bitrate of a flat test pattern realistic.
                     QStringLiteral("-vf"), QStringLiteral("noise=alls=8:allf=t"),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                     QStringLiteral("veryfast"), QStringLiteral("-b:v"), QStringLiteral("4M"),
                     QStringLiteral("-g"), QStringLiteral("60"), QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                     QStringLiteral("-b:a"), QStringLiteral("128k")};
    // Moves the MP4 index to the front of the file; without the flag ffmpeg leaves it at the end.
    // The clips use both layouts on purpose.
    if (faststart)
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // waitForFinished() is also false when ffmpeg could not be started, so a missing program ends
    // here too, with no error text from it to append.
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("ffmpeg failed for ") + path + QStringLiteral(": ")
                     + QString::fromLocal8Bit(ffmpeg.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace

namespace SampleContent {

QString releaseName(const QString& title, const QString& episode, const QString& dateKey, const QString& quality)
{
    // Two episodes aired together ("13|14" in the catalogue) are released as one file "E13-14".
    QString number = episode;
    // The bar separates fields elsewhere in the catalogue's strings and is awkward in file names:
    // "16|17" becomes "16-17".
    number.replace(QLatin1Char('|'), QLatin1Char('-'));
    // "2026.03.07" loses its dots to give "20260307", and mid(2) drops the century, leaving
    // "260307".
    const QString date = QString(dateKey).remove(QLatin1Char('.')).mid(2);
    // Only a one-character number is padded: "7" gives "E07", while "16-17" and "687" stay as they
    // are.
    return QString(title).remove(QLatin1Char(' ')) + QStringLiteral(".E")
           + (number.size() == 1 ? QStringLiteral("0") : QString()) + number + QLatin1Char('.') + date
           + QLatin1Char('.') + quality + QStringLiteral("-ZEBO");
}

// The catalogue as the generators leave it, with the reason when it cannot be written.
static bool saveCatalogue(const QString& dir, const QJsonArray& catalogue, QString* error)
{
    if (writeCatalogue(dir, catalogue))
        return true;
    if (error)
        *error = QStringLiteral("cannot write ") + QDir(dir).filePath(QStringLiteral("catalogue.json"));
    return false;
}

// Fills dir from the table, with dates counted back from today, so runs on different days give
// different catalogues. Stops at the first video that fails, passing on the error set by video().
bool generate(const QString& dir, int seconds, QString* error)
{
    const QDir root(dir);
    root.mkpath(QStringLiteral("banner"));
    root.mkpath(QStringLiteral("media"));
    // Read once, so that all programmes agree on the date even if encoding runs past midnight.
    const QDate today = QDate::currentDate();

    const QList<Show> shows{
        {"runningman", "런닝맨", "SBS", {"일"}, "17:00", 2900, -1, "7.5", "예능", 680, 8, 7, QColor(230, 120, 20)},
        {"alone", "나 혼자 산다", "MBC", {"금"}, "23:10", 3300, -1, "9.1", "예능", 520, 8, 5, QColor(60, 140, 220)},
        {"infinite", "무한도전", "MBC", {"토"}, "18:25", 4800, 2800, "12.4", "예능", 556, 6, 6, QColor(200, 50, 60)},
        {"blues", "우리들의 블루스", "tvN", {"토", "일"}, "21:10", 20, -1, "11.6", "드라마", 1, 6, 6, QColor(30, 150, 150)},
        {"forest", "비밀의 숲", "tvN", {"토", "일"}, "21:00", 900, 830, "6.6", "드라마/시사", 13, 4, 6, QColor(40, 110, 60)},
        {"unanswered", "그것이 알고싶다", "SBS", {"토"}, "23:10", 5000, -1, "8.2", "시사", 1380, 6, 6, QColor(90, 90, 110)},
        {"pdnote", "PD수첩", "MBC", {"화"}, "22:30", 6000, -1, "4.1", "시사", 1370, 5, 2, QColor(150, 40, 120)},
        {"world", "걸어서 세계속으로", "KBS1", {"토"}, "09:40", 6500, -1, "5.3", "여행", 860, 5, 6, QColor(20, 120, 200)},
        {"battletrip", "배틀트립", "KBS2", {"토"}, "21:20", 2500, 1400, "", "여행/예능", 170, 4, 6, QColor(240, 170, 30)},
        {"immortal", "불후의 명곡", "KBS2", {"토"}, "18:05", 5200, -1, "6.9", "음악", 620, 6, 6, QColor(170, 30, 30)},
        {"musicbank", "뮤직뱅크", "KBS2", {"금"}, "17:00", 9000, -1, "1.2", "음악", 1150, 5, 5, QColor(220, 60, 140)},
        {"wednesday", "수요미식회", "tvN", {"수"}, "20:10", 2600, 1500, "2.5", "음식", 190, 4, 3, QColor(180, 110, 50)},
        {"alley", "백종원의 골목식당", "SBS", {"수"}, "22:35", 10, -1, "7.8", "음식/예능", 1, 2, 3, QColor(120, 160, 40)},
    };

    // The episodes with real video (each programme's newest): one MP4 with its index at the
    // end, one with it at the start, one MKV, named like real releases so that the search's
    // file-name test keeps them. The second is not listed in the catalogue: it is found through
    // the web search.
    struct Clip { const char* id; const char* extension; const char* pattern; int tone; bool faststart; const char* where; };
    // The last field is both a switch and the key under which the file is entered in the
    // programme. Only "media" counts as listed below; a "web" clip is still stored in the media
    // folder.
    const QList<Clip> clips{{"runningman", ".mp4", "testsrc2", 440, false, "media"},
                            {"unanswered", ".mp4", "smptehdbars", 660, true, "web"},
                            {"blues", ".mkv", "testsrc", 550, false, "media"}};

    QJsonArray catalogue;
    for (const Show& s : shows) {
        QJsonObject p;
        p.insert(QStringLiteral("id"), QString::fromLatin1(s.id));
        p.insert(QStringLiteral("title"), QString::fromUtf8(s.title));
        p.insert(QStringLiteral("channel"), QString::fromUtf8(s.channel));
        // A single day is written as a plain string and several as an array, so readers of the
        // catalogue must accept both forms.
        if (s.day.size() == 1)
            p.insert(QStringLiteral("day"), s.day.first());
        else
            p.insert(QStringLiteral("day"), QJsonArray::fromStringList(s.day));
        p.insert(QStringLiteral("time"), QString::fromLatin1(s.time));
        const QDate begin = today.addDays(-s.startedDaysAgo);
        // A null date stands for a programme still running; the tests of end.isValid() below rely
        // on it.
        const QDate end = s.endedDaysAgo >= 0 ? today.addDays(-s.endedDaysAgo) : QDate();
        p.insert(QStringLiteral("begin"), begin.toString(Qt::ISODate));
        p.insert(QStringLiteral("end"), end.isValid() ? end.toString(Qt::ISODate) : QString());
        p.insert(QStringLiteral("rating"), QString::fromLatin1(s.rating));
        p.insert(QStringLiteral("genre"), QString::fromUtf8(s.genre));

        // The last broadcast day on or before the end (or yesterday), then weekly backwards. A
        // programme whose newest episode is a listed video aired today instead, so that the
        // newest programme of the list, the first row by update, is one that plays, whatever
        // the day of the week.
        bool listedVideo = false;
        for (const Clip& clip : clips)
            listedVideo |= QLatin1String(clip.id) == QLatin1String(s.id) && QLatin1String(clip.where) == QLatin1String("media");
        QDate last = end.isValid() ? end : today.addDays(-1);
        // The programmes with a listed clip skip the weekday search, so their newest date is today
        // and the older ones fall on today's weekday. For the others the search takes at most six
        // steps back.
        if (listedVideo && !end.isValid())
            last = today;
        else
            while (last.dayOfWeek() != s.weekday)
                last = last.addDays(-1);
        QList<QDate> dates;
        // Counting i down puts the oldest date first, so dates.last() is the newest. For blues,
        // begun 20 days ago with today as its last date, the offsets 35, 28 and 21 are dropped and
        // 14, 7 and 0 remain: three episodes instead of six.
        for (int i = s.episodes - 1; i >= 0; --i) {
            const QDate d = last.addDays(-7 * i);
            if (d >= begin)
                dates << d;
        }
        QJsonObject episode;
        QJsonObject synopsis;
        // Numbering starts after early dates have been dropped, so blues has episodes 1 to 3, not
        // 4 to 6.
        int number = s.firstEpisode;
        for (const QDate& d : qAsConst(dates)) {
            // The drama airs two episodes on its first date of the week.
            if (QString::fromLatin1(s.id) == QLatin1String("forest") && d == dates.last()) {
                // The pair falls on the newest date: starting at 13 with four dates, the episodes
                // are 13, 14, 15 and "16|17". The synopsis uses the same bar, so its two halves
                // match the two numbers.
                episode.insert(key(d), QStringLiteral("%1|%2").arg(number).arg(number + 1));
                synopsis.insert(key(d), QStringLiteral("%1회: 검사 황시목이 새 단서를 찾는다.|%2회: 한여진이 진실에 다가선다.")
                                            .arg(number).arg(number + 1));
                number += 2;
                continue;
            }
            episode.insert(key(d), QString::number(number));
            synopsis.insert(key(d), QStringLiteral("%1 %2회. %3 방송분입니다.")
                                        .arg(QString::fromUtf8(s.title)).arg(number)
                                        .arg(d.toString(QStringLiteral("M월 d일"))));
            ++number;
        }
        p.insert(QStringLiteral("episode"), episode);
        p.insert(QStringLiteral("synopsis"), synopsis);

        for (const Clip& clip : clips) {
            // Zero seconds switches off all videos, and with them the "media" and "web" entries.
            if (QLatin1String(clip.id) == QLatin1String(s.id) && !dates.isEmpty() && seconds > 0) {
                // Takes the number back from the episode object under the newest key, so the file
                // name agrees with the catalogue.
                const QString file = QStringLiteral("media/")
                                     + releaseName(QString::fromUtf8(s.title), episode.value(key(dates.last())).toString(),
                                                   key(dates.last()), QStringLiteral("720p"))
                                     + QLatin1String(clip.extension);
                // An existing file is kept and not encoded again, whatever its length. The name
                // holds the episode's date, so a run with another newest date encodes a new one.
                if (!QFileInfo::exists(root.filePath(file))
                    && !video(root.filePath(file), seconds, QLatin1String(clip.pattern), clip.tone,
                              clip.faststart, error))
                    return false;
                p.insert(QLatin1String(clip.where), QJsonObject{{key(dates.last()), file}});
            }
        }

        const QString bannerFile = QStringLiteral("banner/") + QLatin1String(s.id) + QStringLiteral(".png");
        banner(root.filePath(bannerFile), QString::fromUtf8(s.title), QString::fromUtf8(s.channel), s.colour);
        p.insert(QStringLiteral("bannerFile"), bannerFile);
        catalogue.append(p);
    }

    return saveCatalogue(dir, catalogue, error);
}

// Everything is derived from the index i, so programme i is the same for any n above it, and a
// larger n only adds programmes at the end.
bool generateSynthetic(const QString& dir, int n, QString* error)
{
    const QDir root(dir);
    root.mkpath(QStringLiteral("banner"));
    static const char* const first[] = {"푸른", "작은", "빛나는", "우리", "비밀의", "행복한", "먼", "새로운",
                                        "따뜻한", "용감한", "조용한", "신나는"};
    static const char* const second[] = {"바다", "식탁", "여행", "학교", "마을", "노래", "하루", "정원",
                                         "시장", "부엌", "골목", "무대", "이야기"};
    static const char* const channels[] = {"KBS1", "KBS2", "MBC", "SBS", "tvN", "JTBC", "EBS"};
    static const char* const genres[] = {"드라마", "예능", "시사", "여행", "음악", "음식", "예능/음식", "드라마/시사"};
    static const char* const days[] = {"월", "화", "수", "목", "금", "토", "일"};
    // Taken from the arrays, so words can be added freely. The 7 and 8 used as divisors below are
    // written out, and must change along with the channel, day and genre lists.
    const int nFirst = int(sizeof first / sizeof *first);
    const int nSecond = int(sizeof second / sizeof *second);
    // Fixed dates: the same n gives the same bytes on every run.
    const QDate epoch(2026, 1, 4);

    QJsonArray catalogue;
    for (int i = 0; i < n; ++i) {
        // Padded to at least five digits: index 42 gives "s00042".
        const QString id = QStringLiteral("s%1").arg(i, 5, 10, QLatin1Char('0'));
        // The first word changes fastest, then the second; the trailing number rises after all 12
        // * 13 = 156 pairs, which keeps titles unique. Index 157 takes first[1], second[0] and the
        // number 2.
        const QString title = QStringLiteral("%1 %2 %3")
                                  .arg(QString::fromUtf8(first[i % nFirst]))
                                  .arg(QString::fromUtf8(second[(i / nFirst) % nSecond]))
                                  .arg(i / (nFirst * nSecond) + 1);
        const QString channel = QString::fromLatin1(channels[i % 7]);
        QJsonObject p;
        p.insert(QStringLiteral("id"), id);
        p.insert(QStringLiteral("title"), title);
        p.insert(QStringLiteral("channel"), channel);
        p.insert(QStringLiteral("day"), QString::fromUtf8(days[i % 7]));
        // Hours run from 18 to 23 and minutes in steps of five: index 7 gives "19:35".
        p.insert(QStringLiteral("time"), QStringLiteral("%1:%2").arg(18 + i % 6).arg((i * 5) % 60, 2, 10, QLatin1Char('0')));
        const QDate last = epoch.addDays(-(i % 300));
        // Fifty weekly episodes span 49 gaps, so the episode with e = 49 falls exactly on last.
        const QDate begin = last.addDays(-7 * 49);
        p.insert(QStringLiteral("begin"), begin.toString(Qt::ISODate));
        p.insert(QStringLiteral("end"), i % 5 == 0 ? last.toString(Qt::ISODate) : QString());
        // Gives 0.0 to 19.9 with one decimal: for index 7, 259 % 200 is 59, so "5.9".
        p.insert(QStringLiteral("rating"), QString::number((i * 37) % 200 / 10.0, 'f', 1));
        p.insert(QStringLiteral("genre"), QString::fromUtf8(genres[i % 8]));
        QJsonObject episode, synopsis, hash;
        for (int e = 0; e < 50; ++e) {
            const QDate d = begin.addDays(7 * e);
            const QString k = key(d);
            episode.insert(k, QString::number(e + 1));
            synopsis.insert(k, QStringLiteral("%1 %2회. %3 방송분. 출연진이 새로운 곳을 찾아 이야기를 나누고, "
                                              "시청자가 보낸 사연을 함께 읽는다.")
                                   .arg(title).arg(e + 1).arg(d.toString(QStringLiteral("M월 d일"))));
            // Hashing id and date together gives each episode its own digest of the right length,
            // the same on every run.
            const QByteArray digest = QCryptographicHash::hash((id + k).toUtf8(), QCryptographicHash::Sha1);
            hash.insert(k, QJsonArray{QStringLiteral("0720|") + QString::fromLatin1(digest.toHex())
                                      + QStringLiteral("|") + id + QStringLiteral("-") + QString::number(e + 1)
                                      + QStringLiteral(".mp4")});
        }
        p.insert(QStringLiteral("episode"), episode);
        p.insert(QStringLiteral("synopsis"), synopsis);
        p.insert(QStringLiteral("hash"), hash);
        const QString bannerFile = QStringLiteral("banner/") + id + QStringLiteral(".png");
        // A banner depends only on its index, so one left by an earlier run is still right and a
        // rerun saves the painting.
        if (!QFileInfo::exists(root.filePath(bannerFile))) {
            // Small and quick to paint: thousands of these are made for one run.
            QImage image(320, 120, QImage::Format_RGB32);
            // 47 shares no factor with 360, so neighbours differ clearly in hue and no hue returns
            // before 360 programmes.
            image.fill(QColor::fromHsv((i * 47) % 360, 160, 200));
            QPainter painter(&image);
            painter.setPen(Qt::white);
            QFont font(QStringLiteral("NanumGothic"));
            font.setPixelSize(28);
            painter.setFont(font);
            painter.drawText(image.rect(), Qt::AlignCenter, title);
            painter.end();
            image.save(root.filePath(bannerFile));
        }
        p.insert(QStringLiteral("bannerFile"), bannerFile);
        catalogue.append(p);
    }
    return saveCatalogue(dir, catalogue, error);
}

// A missing file, broken JSON and a document whose root is not an array all give the same empty
// array, so callers cannot tell them from an empty catalogue.
QJsonArray readCatalogue(const QString& dir)
{
    QFile file(QDir(dir).filePath(QStringLiteral("catalogue.json")));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
}

// Replaces the previous file. An empty array still produces its brackets, so the size test holds
// for n = 0 as well.
bool writeCatalogue(const QString& dir, const QJsonArray& catalogue)
{
    QFile file(QDir(dir).filePath(QStringLiteral("catalogue.json")));
    return file.open(QIODevice::WriteOnly)
           && file.write(QJsonDocument(catalogue).toJson(QJsonDocument::Indented)) > 0;
}

} // namespace SampleContent
