#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Short H.264/AAC test videos made on the spot with ffmpeg.
namespace MediaFixture {

// seconds of 640x360 video at about kbps kilobits per second; faststart puts the MP4 index in
// front, otherwise it is written at the end as ffmpeg does by default.
inline bool makeVideo(const QString& path, int seconds, int kbps, bool faststart)
{
    QStringList args{"-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25",
                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                     "-t", QString::number(seconds), "-vf", "noise=alls=20:allf=t",
                     "-c:v", "libx264", "-preset", "ultrafast", "-b:v", QString("%1k").arg(kbps),
                     "-maxrate", QString("%1k").arg(kbps), "-bufsize", QString("%1k").arg(kbps),
                     "-g", "50", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k"};
    if (faststart)
        args << "-movflags" << "+faststart";
    args << path;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

} // namespace MediaFixture
