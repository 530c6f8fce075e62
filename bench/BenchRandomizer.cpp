// Times the randomizer and the class groups file at the sizes a school uses.
//
// 1. "List" with 300 names (a year group) on a 1920 x 1080 overlay: the
//    animation is stepped in 16 ms frames; each frame (the property changes
//    plus the synchronous repaint) must stay within 16 ms, and painting all
//    balls within 8 ms. Run it on a real X server (xvfb-run) to include the
//    window system.
// 2. groups.config with 30 members whose photos were chosen from 12 MP
//    camera pictures (4000 x 3000 JPEG, quality 90, a smooth scene with
//    sensor noise): the file must stay within 5 MB and loadGroups within
//    200 ms, since every start reads it.
#include "instruments/GroupConfig.h"
#include "instruments/GroupListSetup.h"
#include "instruments/RandomizerOverlay.h"

#include <QAnimationGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

double percentile(QVector<double> times, double p)
{
    std::sort(times.begin(), times.end());
    return times.at(qMin(times.size() - 1, int(times.size() * p)));
}

// A camera-like picture: broad gradients and shapes with a little noise.
QImage cameraPicture(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 90, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 140, 90));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor::fromHsv((seed * 53) % 360, 120, 180));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(2000, 1500), 900, 1200);
    painter.end();
    QRandomGenerator noise{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(noise.bounded(9)) - 4;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    bool ok = true;

    {
        RandomizerOverlay overlay(nullptr, 20260101);
        overlay.resize(1920, 1080);
        QVector<GroupMember> members;
        for (int i = 0; i < 300; ++i)
            members.append(GroupMember::fromName(QStringLiteral("Pupil %1").arg(i + 1)));
        overlay.setMembers(members);
        overlay.show();
        app.processEvents();
        overlay.start(1);
        QAnimationGroup *game = overlay.game();
        QVector<double> frames, paints;
        QImage canvas(overlay.size(), QImage::Format_ARGB32_Premultiplied);
        for (int t = 0; t <= game->totalDuration(); t += 16) {
            QElapsedTimer timer;
            timer.start();
            game->setCurrentTime(t);
            overlay.repaint();
            frames << timer.nsecsElapsed() / 1e6;

            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            timer.restart();
            overlay.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            paints << timer.nsecsElapsed() / 1e6;
        }
        if (qEnvironmentVariableIsSet("KL_BENCH_VERBOSE")) {
            for (int i = 0; i < frames.size(); ++i)
                out << QStringLiteral("frame %1: %2 ms, paint %3 ms\n").arg(i).arg(frames[i]).arg(paints[i]);
        }
        const double frame = percentile(frames, 1.0), paint = percentile(paints, 1.0);
        out << QStringLiteral("List, 300 names, %1 frames: slowest frame %2 ms (median %3; target <= 16), "
                              "slowest paint of all balls %4 ms (median %5; target <= 8)\n")
                   .arg(frames.size())
                   .arg(frame, 0, 'f', 2)
                   .arg(percentile(frames, 0.5), 0, 'f', 2)
                   .arg(paint, 0, 'f', 2)
                   .arg(percentile(paints, 0.5), 0, 'f', 2);
        ok = ok && frame <= 16 && paint <= 8;

        // The same names dealt into four teams: every ball changes colour in
        // every frame (no target of its own; shown for comparison).
        RandomizerOverlay teams(nullptr, 20260102);
        teams.resize(1920, 1080);
        teams.setMembers(members);
        teams.show();
        app.processEvents();
        teams.start(4);
        QVector<double> teamFrames;
        for (int t = 0; t <= teams.game()->totalDuration(); t += 16) {
            QElapsedTimer timer;
            timer.start();
            teams.game()->setCurrentTime(t);
            teams.repaint();
            teamFrames << timer.nsecsElapsed() / 1e6;
        }
        out << QStringLiteral("Four Teams, 300 names: slowest frame %1 ms (median %2)\n")
                   .arg(percentile(teamFrames, 1.0), 0, 'f', 2)
                   .arg(percentile(teamFrames, 0.5), 0, 'f', 2);
    }

    {
        QTemporaryDir dir;
        QVector<GroupMember> members;
        QElapsedTimer choose;
        choose.start();
        for (int i = 0; i < 30; ++i) {
            const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            // Five different scenes are enough; each member chooses one.
            if (i < 5)
                cameraPicture(i).save(path, "JPG", 90);
            else
                QFile::copy(dir.filePath(QStringLiteral("photo%1.jpg").arg(i % 5)), path);
            GroupMember member;
            member.name = QStringLiteral("Member %1").arg(i + 1);
            member.storedPhoto = GroupListSetup::loadPhoto(path);
            members.append(member);
        }
        loadGroups(dir.path());
        groupList().addGroup(QStringLiteral("Class"), members);
        if (!saveGroups(dir.path())) {
            out << "groups.config could not be written\n";
            return 1;
        }
        const qint64 size = QFileInfo(dir.filePath(QStringLiteral("groups.config"))).size();
        QVector<double> loads;
        for (int run = 0; run < 7; ++run) {
            QElapsedTimer timer;
            timer.start();
            loadGroups(dir.path());
            loads << timer.nsecsElapsed() / 1e6;
        }
        const double load = percentile(loads, 0.5);
        out << QStringLiteral("groups.config, 30 members with photos from 12 MP pictures (%1 px long side): "
                              "%2 MB (target <= 5), loadGroups %3 ms (target <= 200)\n")
                   .arg(GroupListSetup::maximumPhotoSide)
                   .arg(size / 1e6, 0, 'f', 2)
                   .arg(load, 0, 'f', 1);
        ok = ok && size <= 5 * 1000 * 1000 && load <= 200 && groupList().members(0).size() == 30;
    }
    return ok ? 0 : 1;
}
