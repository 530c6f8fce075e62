#pragma once

// Test media made at run time with Debian's ffmpeg: a short H.264/AAC MP4 with
// a red picture and a test tone, and a sound-only Ogg Vorbis file.

#include "tests/HangLimit.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace MediaFixtures {

// The length of a clip that a test pauses, or looks at, while it plays: the
// clip runs on the clock while a loaded machine may give the test no time for
// many seconds, so it lasts as long as the hang limit and never ends before
// the test gets to it. (Tests that wait for the end use a short clip.)
constexpr double pausableSeconds = HangLimit::kMs / 1000.0;

// Runs ffmpeg with `arguments` (after "-y -loglevel error"); true when it
// made `output`.
inline bool ffmpeg(const QStringList &arguments, const QString &output)
{
    QProcess process;
    QStringList all{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error")};
    all += arguments;
    all += output;
    process.start(QStringLiteral("ffmpeg"), all);
    if (!process.waitForFinished(HangLimit::kMs))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// `seconds` of a `width` x `height` picture of `color` at 25 frames per second
// with a 440 Hz tone, H.264 and AAC in MP4.
inline bool makeMp4(const QString &path, int width = 320, int height = 240, double seconds = 2.0,
                    const QString &color = QStringLiteral("red"))
{
    const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("color=c=%1:size=%2:rate=25").arg(color, size), QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=44100"),
                   QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                   QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                   QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                   QStringLiteral("-movflags"), QStringLiteral("+faststart")},
                  path);
}

// A tone from the start and a red picture only from `delay` seconds in (its
// track starts late: the player has nothing to show before), H.264 and AAC in
// MP4, `delay` + 3 seconds long.
inline bool makeLatePictureMp4(const QString &path, double delay)
{
    const QString picture = path + QStringLiteral(".picture.mp4");
    const QString tone = path + QStringLiteral(".tone.m4a");
    const bool made
        = ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("color=c=red:size=320x240:rate=25"), QStringLiteral("-t"), QStringLiteral("3"),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                 picture)
        && ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=frequency=440:sample_rate=44100"), QStringLiteral("-t"),
                   QString::number(delay + 3), QStringLiteral("-c:a"), QStringLiteral("aac")},
                  tone)
        && ffmpeg({QStringLiteral("-i"), tone, QStringLiteral("-itsoffset"), QString::number(delay),
                   QStringLiteral("-i"), picture, QStringLiteral("-map"), QStringLiteral("0:a"),
                   QStringLiteral("-map"), QStringLiteral("1:v"), QStringLiteral("-c"), QStringLiteral("copy")},
                  path);
    QFile::remove(picture);
    QFile::remove(tone);
    return made;
}

// A moving test picture (frames differ), H.264 in MP4 without sound.
inline bool makeMovingMp4(const QString &path, int width, int height, double seconds)
{
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(width).arg(height), QStringLiteral("-t"),
                   QString::number(seconds), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                   QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                   QStringLiteral("yuv420p")},
                  path);
}

// `seconds` of a tone as Ogg Vorbis, no picture.
inline bool makeOgg(const QString &path, double seconds = 2.0)
{
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=frequency=440:sample_rate=44100"), QStringLiteral("-t"),
                   QString::number(seconds), QStringLiteral("-c:a"), QStringLiteral("libvorbis")},
                  path);
}

} // namespace MediaFixtures
