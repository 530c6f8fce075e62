#pragma once

#include <QPixmap>
#include <QPolygonF>
#include <QString>
#include <QWidget>

class StopwatchDisplay;

/// The analog stopwatch's face: a dark disc, a ring that closes clockwise
/// from twelve o'clock as `current` runs from `total` down to 0, and the
/// time text in the middle. The owner sets the fields and asks for the
/// repaint, or hands all three to showState(), which repaints only what
/// changed: the text's strip, and the band of the ring between its old and
/// new ends. No ring is drawn while `total` is 0 or less.
class AnalogStopwatch : public QWidget
{
public:
    explicit AnalogStopwatch(QWidget *parent = nullptr);

    void setText(const QString &text);
    void setTotal(qint64 ms) { m_total = ms; }
    void setCurrent(qint64 ms) { m_current = ms; }
    /// Sets text, total and current; repaints the disc when the text or the
    /// ring's span changed.
    void showState(const QString &text, qint64 total, qint64 current);
    QString text() const { return m_text; }
    qint64 total() const { return m_total; }
    qint64 current() const { return m_current; }

    /// Geometry of the face for the widget's current size.
    struct Geometry
    {
        QRect square; ///< the disc
        int ring = 0; ///< ring width, px
        QRect arcSquare; ///< the square the ring's arc is drawn in
        int spanSixteenths = 0; ///< the ring's span, 1/16 degree (negative: clockwise)
        int pointSize = 0; ///< the text's point size
    };
    Geometry geometryFor(const QRect &rect) const;
    /// The ring's span in 1/16 degree for `current` of `total` (0 without a total).
    static int spanFor(qint64 current, qint64 total)
    {
        return total > 0 ? int((current - total) * 5760 / total) : 0;
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeText();
    void paintFace(const Geometry &g);
    static QPolygonF ringOutline(const QRectF &arcSquare, int ring, int span);
    /// The part of the widget that changes when the ring's span goes from
    /// `fromSpan` to `toSpan`.
    QRect ringChange(int fromSpan, int toSpan) const;

    /// Disc and ring for the current size and span: the face runs 100 times a
    /// second, the ring's span changes far less often.
    QPixmap m_face;
    int m_faceSpan = 0;
    /// The time text, a child over the disc that repaints its own strip.
    StopwatchDisplay *m_display = nullptr;
    QString m_text;
    qint64 m_total = 0;
    qint64 m_current = 0;
};
