#pragma once

#include <QFile>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

// Short H.264/AAC test videos made on the spot with ffmpeg.
namespace MediaFixture {

// seconds of 640x360 video at about kbps kilobits per second; faststart puts the MP4 index in
// front, otherwise it is written at the end as ffmpeg does by default. Without audio the file
// has a video track only.
inline bool makeVideo(const QString& path, int seconds, int kbps, bool faststart, bool audio = true)
{
    QStringList args{"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25"};
    if (audio)
        args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000";
    args << "-t" << QString::number(seconds) << "-vf" << "noise=alls=20:allf=t"
         << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-b:v" << QString("%1k").arg(kbps)
         << "-maxrate" << QString("%1k").arg(kbps) << "-bufsize" << QString("%1k").arg(kbps)
         << "-g" << "50" << "-pix_fmt" << "yuv420p";
    if (audio)
        args << "-c:a" << "aac" << "-b:a" << "96k";
    if (faststart)
        args << "-movflags" << "+faststart";
    args << path;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// One 1280x720 H.264/AAC encode of `seconds` at about 5.8 Mbit/s with a keyframe every 4 s,
// remuxed (stream copy) into the three containers episodes come in: dir/first.mp4 (index in
// front), dir/end.mp4 (index at the end) and dir/episode.mkv. Files already there are kept.
inline bool makeEpisode(const QString& dir, int seconds = 180)
{
    const QString source = dir + "/source.mkv";
    auto run = [](const QStringList& args) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", args);
        return ffmpeg.waitForFinished(900000) && ffmpeg.exitCode() == 0;
    };
    if (!QFile::exists(source)
        && !run({"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25",
                 "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", QString::number(seconds),
                 "-vf", "noise=alls=12:allf=t", "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "5700k",
                 "-minrate", "5700k", "-maxrate", "5700k", "-bufsize", "2000k", "-x264-params", "nal-hrd=cbr",
                 "-g", "100", "-keyint_min", "100", "-sc_threshold", "0", "-pix_fmt", "yuv420p",
                 "-c:a", "aac", "-b:a", "128k", source}))
        return false;
    const QList<QPair<QString, QStringList>> outputs{
        {"first.mp4", {"-movflags", "+faststart"}}, {"end.mp4", {}}, {"episode.mkv", {}}};
    for (const auto& out : outputs) {
        const QString path = dir + "/" + out.first;
        if (QFile::exists(path))
            continue;
        if (!run(QStringList{"-y", "-loglevel", "error", "-i", source, "-c", "copy"} + out.second + QStringList{path}))
            return false;
    }
    return true;
}

} // namespace MediaFixture
