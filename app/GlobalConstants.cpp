#include "app/GlobalConstants.h"

#include <cmath>

bool RecordingSizeOrder::operator()(const QSize &a, const QSize &b) const
{
    const bool aScreen = a.height() == 0;
    const bool bScreen = b.height() == 0;
    if (aScreen || bScreen)
        return aScreen && !bScreen;
    const double ra = double(a.width()) / a.height();
    const double rb = double(b.width()) / b.height();
    if (ra != rb)
        return ra > rb;
    return a.width() > b.width();
}

const RecordingResolutions recordingResolutions = {
    {QSize(0, 0), QStringLiteral("(screen size)")},
    {QSize(1920, 1080), QStringLiteral("1920 x 1080 (16:9 aspect)")},
    {QSize(1280, 720), QStringLiteral("1280 x 720 (16:9 aspect)")},
    {QSize(1024, 576), QStringLiteral("1024 x 576 (16:9 aspect)")},
    {QSize(768, 432), QStringLiteral("768 x 432 (16:9 aspect)")},
    {QSize(512, 288), QStringLiteral("512 x 288 (16:9 aspect)")},
    {QSize(640, 480), QStringLiteral("640 x 480 (4:3 aspect)")},
    {QSize(576, 432), QStringLiteral("576 x 432 (4:3 aspect)")},
    {QSize(512, 384), QStringLiteral("512 x 384 (4:3 aspect)")},
    {QSize(448, 336), QStringLiteral("448 x 336 (4:3 aspect)")},
    {QSize(384, 288), QStringLiteral("384 x 288 (4:3 aspect)")},
    {QSize(320, 240), QStringLiteral("320 x 240 (4:3 aspect)")},
};

const QByteArray htmlContentType = QByteArrayLiteral("text/html");
const QByteArray jpegContentType = QByteArrayLiteral("image/jpeg");

const QString mshSegmentName = QStringLiteral("MSH");

const double mathE = std::exp(1.0);
const double mathPi = 4.0 * std::atan(1.0);

const QPointF zeroPoint(0.0, 0.0);
