#include "shapes/ink/CatmullRomCurve.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Points, their differences and lengths are kept in single precision so that
// a curve comes out the same wherever it is rebuilt; the powers of the
// lengths are taken in double.
struct Vec
{
    float x = 0;
    float y = 0;

    Vec() = default;
    Vec(float x_, float y_) : x(x_), y(y_) {}
    explicit Vec(QPointF p) : Vec(rounded(p)) {}

    // Kept out of line: where GCC 12's vectorizer sees both conversions of a
    // point, double -> float here and float -> double in toPointF(), it folds
    // the round trip into the unrounded doubles (seen at -O2), and an appended
    // point would then differ from the one the full computation rounds.
    [[gnu::noinline]] static Vec rounded(QPointF p) { return Vec(float(p.x()), float(p.y())); }

    QPointF toPointF() const { return QPointF(double(x), double(y)); }
    float length() const { return std::sqrt(x * x + y * y); }
};

Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y};
}

Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}

Vec operator*(float f, Vec v)
{
    return {f * v.x, f * v.y};
}

Vec operator/(Vec v, float f)
{
    return {v.x / f, v.y / f};
}

// Below this length a neighbouring chord counts as absent and the control
// point stays on its segment end, so no length ever divides.
constexpr float kMinChord = 1e-5f;

// d^(2 alpha) and d^alpha for alpha = 0.5.
float power2a(float d)
{
    return float(double(d));
}

float powerA(float d)
{
    return float(std::sqrt(double(d)));
}

// First control point of the segment b -> c, with a before it.
Vec firstControl(Vec a, Vec b, Vec c)
{
    const float d1 = (b - a).length();
    if (d1 < kMinChord)
        return b;
    const float d2 = (c - b).length();
    const float d1a = powerA(d1);
    const float d2a = powerA(d2);
    const float d1a2 = power2a(d1);
    const float d2a2 = power2a(d2);
    return (d1a2 * c - d2a2 * a + (2 * d1a2 + 3 * d1a * d2a + d2a2) * b)
        / (3 * d1a * (d1a + d2a));
}

// Second control point of the segment b -> c, with d after it.
Vec secondControl(Vec b, Vec c, Vec d)
{
    const float d3 = (d - c).length();
    if (d3 < kMinChord)
        return c;
    const float d2 = (c - b).length();
    const float d3a = powerA(d3);
    const float d2a = powerA(d2);
    const float d3a2 = power2a(d3);
    const float d2a2 = power2a(d2);
    return (d3a2 * b - d2a2 * d + (2 * d3a2 + 3 * d3a * d2a + d2a2) * c)
        / (3 * d3a * (d3a + d2a));
}

// The missing neighbour of `end`: `inner` mirrored through it.
Vec mirrored(Vec end, Vec inner)
{
    return 2.0f * end - inner;
}

Vec guideOr(const std::optional<QPointF> &guide, Vec fallback)
{
    return guide ? Vec(*guide) : fallback;
}

} // namespace

void CatmullRomCurve::Extent::add(QPointF p)
{
    minX = std::min(minX, p.x());
    minY = std::min(minY, p.y());
    maxX = std::max(maxX, p.x());
    maxY = std::max(maxY, p.y());
}

void CatmullRomCurve::pushBezier(QPointF p, bool settled)
{
    m_bezier.push_back(p);
    if (settled)
        m_settled.add(p);
}

CatmullRomCurve::CatmullRomCurve(const std::vector<QPointF> &points,
                                 std::optional<QPointF> startGuide,
                                 std::optional<QPointF> endGuide)
    : m_pointCount(int(points.size()))
    , m_startGuide(startGuide)
    , m_endGuide(endGuide)
{
    const int n = m_pointCount;
    if (n == 0)
        return;
    // e[k + 1] is point k; e[0] and e[n + 1] are the guides.
    std::vector<Vec> e(std::size_t(n) + 2);
    for (int k = 0; k < n; ++k)
        e[std::size_t(k) + 1] = Vec(points[std::size_t(k)]);
    m_last = e[std::size_t(n)].toPointF();
    if (n == 1) {
        pushBezier(m_last, true);
        return;
    }
    m_beforeLast = e[std::size_t(n) - 1].toPointF();
    e[0] = guideOr(startGuide, mirrored(e[1], e[2]));
    e[std::size_t(n) + 1] = guideOr(endGuide, mirrored(e[std::size_t(n)], e[std::size_t(n) - 1]));

    m_bezier.reserve(3 * std::size_t(n - 1) + 1);
    pushBezier(e[1].toPointF(), true);
    for (int i = 1; i < n; ++i) {
        const Vec &a = e[std::size_t(i) - 1];
        const Vec &b = e[std::size_t(i)];
        const Vec &c = e[std::size_t(i) + 1];
        const Vec &d = e[std::size_t(i) + 2];
        pushBezier(firstControl(a, b, c).toPointF(), true);
        pushBezier(secondControl(b, c, d).toPointF(), i < n - 1);
        pushBezier(c.toPointF(), true);
    }
}

void CatmullRomCurve::append(QPointF point)
{
    const Vec p(point);
    if (m_pointCount == 0) {
        m_last = p.toPointF();
        pushBezier(m_last, true);
        m_pointCount = 1;
        return;
    }
    const Vec last(m_last);
    if (m_pointCount == 1) {
        const Vec before = guideOr(m_startGuide, mirrored(last, p));
        pushBezier(firstControl(before, last, p).toPointF(), true);
    } else {
        const Vec beforeLast(m_beforeLast);
        // The previous last segment now has a real point after it.
        QPointF &tail = m_bezier[m_bezier.size() - 2];
        tail = secondControl(beforeLast, last, p).toPointF();
        m_settled.add(tail);
        pushBezier(firstControl(beforeLast, last, p).toPointF(), true);
    }
    const Vec after = guideOr(m_endGuide, mirrored(p, last));
    pushBezier(secondControl(last, p, after).toPointF(), false);
    pushBezier(p.toPointF(), true);
    m_beforeLast = m_last;
    m_last = p.toPointF();
    ++m_pointCount;
}

QRectF CatmullRomCurve::bounds() const
{
    if (m_bezier.empty())
        return QRectF();
    Extent all = m_settled;
    if (m_bezier.size() > 1)
        all.add(m_bezier[m_bezier.size() - 2]);
    return QRectF(QPointF(all.minX, all.minY), QPointF(all.maxX + 0.1, all.maxY + 0.1));
}

QPainterPath CatmullRomCurve::path(bool closed) const
{
    QPainterPath result;
    if (m_bezier.empty())
        return result;
    result.moveTo(m_bezier[0]);
    for (std::size_t i = 1; i + 2 < m_bezier.size(); i += 3)
        result.cubicTo(m_bezier[i], m_bezier[i + 1], m_bezier[i + 2]);
    if (closed)
        result.closeSubpath();
    return result;
}

void CatmullRomCurve::paint(QPainter *painter, bool closed) const
{
    painter->drawPath(path(closed));
}
