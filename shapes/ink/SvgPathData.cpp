#include "shapes/ink/SvgPathData.h"

#include "shapes/ink/SvgValues.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

const double kArcPi = 4 * std::atan(1.0);

// Number of arguments each command takes per repetition, 0 for a letter that
// is not a command.
inline int argumentCount(char16_t command)
{
    switch (command) {
    case u'M': case u'm': case u'L': case u'l': case u'T': case u't':
        return 2;
    case u'H': case u'h': case u'V': case u'v': case u'Z': case u'z':
        return 1;
    case u'C': case u'c':
        return 6;
    case u'S': case u's': case u'Q': case u'q':
        return 4;
    case u'A': case u'a':
        return 7;
    default:
        return 0;
    }
}

// A flag written as a number, truncated toward zero. Values beyond the int
// range are clamped so that they never reach the integer conversion.
inline int flagValue(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

// The arguments of an arc command. The two flags are single characters in the
// path grammar and need no separator ("a7 7 0 100 14" is rx 7, ry 7, rotation
// 0, flags 1 and 0, end point (0, 14)); anything else in a flag's place is read
// as a number.
void scanArcArguments(const QChar *&p, const QChar *end, SvgNumberArray &arguments)
{
    auto skipSeparator = [&p, end] {
        while (p != end && p->isSpace())
            ++p;
        if (p != end && *p == QLatin1Char(','))
            ++p;
        while (p != end && p->isSpace())
            ++p;
    };
    skipSeparator();
    while (p != end) {
        const char16_t c = p->unicode();
        const bool flagPlace = arguments.size() % 7 == 3 || arguments.size() % 7 == 4;
        if (flagPlace && (c == u'0' || c == u'1')) {
            arguments.append(c == u'1' ? 1 : 0);
            ++p;
        } else if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.') {
            arguments.append(parseSvgNumber(p, end));
        } else {
            break;
        }
        skipSeparator();
    }
}

inline bool allFinite(std::initializer_list<double> values)
{
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

} // namespace

bool parseSvgPathData(QStringView data, QPainterPath &path)
{
    const QChar *p = data.data();
    const QChar *const end = p + data.size();
    // Icon and page data take 9 to 12 characters per path element. Growing the
    // element array from nothing copied it again and again and took about
    // three quarters of the time on long data.
    path.reserve(path.elementCount() + int(data.size() / 10));

    double x = 0, y = 0;               // current point
    double startX = 0, startY = 0;     // start of the current subpath
    double controlX = 0, controlY = 0; // last control point of a curve
    char16_t previous = 0;
    SvgNumberArray arguments;

    while (p != end) {
        while (p != end && p->isSpace())
            ++p;
        if (p == end)
            break;
        char16_t command = p->unicode();
        const int count = argumentCount(command);
        if (count == 0)
            return false;
        ++p;

        arguments.clear();
        if (command == u'a' || command == u'A')
            scanArcArguments(p, end, arguments);
        else
            parseSvgNumberArray(p, arguments, end);
        if (command == u'z' || command == u'Z')
            arguments.append(0);

        const double *a = arguments.constData();
        int left = arguments.size();
        while (left > 0) {
            if (left < argumentCount(command)) {
                left = 0; // too few: the rest is ignored
                break;
            }
            const bool relative = command >= u'a';
            const double offsetX = relative ? x : 0;
            const double offsetY = relative ? y : 0;
            switch (command) {
            case u'M': case u'm':
                x = startX = a[0] + offsetX;
                y = startY = a[1] + offsetY;
                path.moveTo(x, y);
                command = relative ? u'l' : u'L';
                break;
            case u'L': case u'l':
                x = a[0] + offsetX;
                y = a[1] + offsetY;
                path.lineTo(x, y);
                break;
            case u'H': case u'h':
                x = a[0] + offsetX;
                path.lineTo(x, y);
                break;
            case u'V': case u'v':
                y = a[0] + offsetY;
                path.lineTo(x, y);
                break;
            case u'C': case u'c':
                controlX = a[2] + offsetX;
                controlY = a[3] + offsetY;
                path.cubicTo(a[0] + offsetX, a[1] + offsetY, controlX, controlY, a[4] + offsetX, a[5] + offsetY);
                x = a[4] + offsetX;
                y = a[5] + offsetY;
                break;
            case u'S': case u's': {
                const bool mirror = previous == u'C' || previous == u'c' || previous == u'S' || previous == u's';
                const double c1x = mirror ? 2 * x - controlX : x;
                const double c1y = mirror ? 2 * y - controlY : y;
                controlX = a[0] + offsetX;
                controlY = a[1] + offsetY;
                x = a[2] + offsetX;
                y = a[3] + offsetY;
                path.cubicTo(c1x, c1y, controlX, controlY, x, y);
                break;
            }
            case u'Q': case u'q':
                controlX = a[0] + offsetX;
                controlY = a[1] + offsetY;
                x = a[2] + offsetX;
                y = a[3] + offsetY;
                path.quadTo(controlX, controlY, x, y);
                break;
            case u'T': case u't': {
                const bool mirror = previous == u'Q' || previous == u'q' || previous == u'T' || previous == u't';
                controlX = mirror ? 2 * x - controlX : x;
                controlY = mirror ? 2 * y - controlY : y;
                x = a[0] + offsetX;
                y = a[1] + offsetY;
                path.quadTo(controlX, controlY, x, y);
                break;
            }
            case u'A': case u'a': {
                const double endX = a[5] + offsetX;
                const double endY = a[6] + offsetY;
                appendSvgArc(path, a[0], a[1], a[2], flagValue(a[3]), flagValue(a[4]), endX, endY, x, y);
                x = endX;
                y = endY;
                break;
            }
            default: // Z, z
                x = startX;
                y = startY;
                path.closeSubpath();
                break;
            }
            const int used = argumentCount(command);
            a += used;
            left -= used;
            previous = command;
        }
    }
    return true;
}

void appendSvgArc(QPainterPath &path, double rx, double ry, double xAxisRotation, int largeArcFlag,
                  int sweepFlag, double x, double y, double curX, double curY)
{
    if (!allFinite({rx, ry, xAxisRotation, x, y, curX, curY}))
        return;
    // An arc that ends where it starts is omitted.
    if (x == curX && y == curY)
        return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(x, y);
        return;
    }

    const double phi = xAxisRotation * kArcPi / 180;
    const double s = std::sin(phi);
    const double k = std::cos(phi);

    const double dx = (curX - x) / 2;
    const double dy = (curY - y) / 2;
    const double x1 = k * dx + s * dy;
    const double y1 = -s * dx + k * dy;
    const double lambda = (x1 / rx) * (x1 / rx) + (y1 / ry) * (y1 / ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }

    // Into the space where the arc lies on a unit circle.
    const double a00 = k / rx;
    const double a01 = s / rx;
    const double a10 = -s / ry;
    const double a11 = k / ry;
    const double ux0 = a00 * curX + a01 * curY;
    const double uy0 = a10 * curX + a11 * curY;
    const double ux1 = a00 * x + a01 * y;
    const double uy1 = a10 * x + a11 * y;

    // Radii far apart from the distance of the points make the unit-circle
    // distance under- or overflow and leave no usable centre: the arc is then
    // a straight line for every practical purpose.
    const double d = (ux1 - ux0) * (ux1 - ux0) + (uy1 - uy0) * (uy1 - uy0);
    if (!(d > 0) || !std::isfinite(d)) {
        path.lineTo(x, y);
        return;
    }
    double f2 = 1 / d - 0.25;
    if (f2 < 0)
        f2 = 0;
    double f = std::sqrt(f2);
    if (sweepFlag == largeArcFlag)
        f = -f;
    const double xc = 0.5 * (ux0 + ux1) - f * (uy1 - uy0);
    const double yc = 0.5 * (uy0 + uy1) + f * (ux1 - ux0);

    const double t0 = std::atan2(uy0 - yc, ux0 - xc);
    const double t1 = std::atan2(uy1 - yc, ux1 - xc);
    double sweep = t1 - t0;
    if (sweep < 0 && sweepFlag != 0)
        sweep += 2 * kArcPi;
    else if (sweep > 0 && sweepFlag == 0)
        sweep -= 2 * kArcPi;
    if (!allFinite({xc, yc, sweep})) {
        path.lineTo(x, y);
        return;
    }

    const int segments = int(std::ceil(std::fabs(sweep / (kArcPi / 2 + 0.001))));
    for (int i = 0; i < segments; ++i) {
        appendSvgArcSegment(path, xc, yc, t0 + i * sweep / segments, t0 + (i + 1) * sweep / segments, rx,
                            ry, xAxisRotation);
    }
}

void appendSvgArcSegment(QPainterPath &path, double centerX, double centerY, double startAngle,
                         double endAngle, double rx, double ry, double xAxisRotation)
{
    const double phi = xAxisRotation * kArcPi / 180;
    const double s = std::sin(phi);
    const double k = std::cos(phi);
    const double a00 = k * rx;
    const double a01 = -s * ry;
    const double a10 = s * rx;
    const double a11 = k * ry;

    const double half = 0.5 * (endAngle - startAngle);
    const double sinHalf = std::sin(half);
    const double quarter = std::sin(half * 0.5);
    // Equal angles give a segment of length 0 rather than a division by zero.
    const double t = sinHalf == 0 ? 0 : (8.0 / 3.0) * quarter * quarter / sinHalf;

    const double cos0 = std::cos(startAngle);
    const double sin0 = std::sin(startAngle);
    const double cos1 = std::cos(endAngle);
    const double sin1 = std::sin(endAngle);
    const double x1 = centerX + cos0 - t * sin0;
    const double y1 = centerY + sin0 + t * cos0;
    const double x3 = centerX + cos1;
    const double y3 = centerY + sin1;
    const double x2 = x3 + t * sin1;
    const double y2 = y3 - t * cos1;

    path.cubicTo(a00 * x1 + a01 * y1, a10 * x1 + a11 * y1, a00 * x2 + a01 * y2, a10 * x2 + a11 * y2,
                 a00 * x3 + a01 * y3, a10 * x3 + a11 * y3);
}
