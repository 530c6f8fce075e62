#pragma once

#include "document/Instrument.h"
#include "ui/MixedInputWidgetBase.h"

#include <QPoint>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>

class OverlayGeometry;
class QSvgRenderer;

/// The screen curtain: a black sheet over the whole lesson window that a
/// finger or the mouse pulls away from one edge, horizontally or vertically,
/// uncovering the board bit by bit. Released almost all the way off
/// (beyond 14/15 of the width or 12/13 of the height) it closes; released
/// near its rest place (within w/15 and h/13) it bounces back. White arrows
/// on its edges point into the sheet, and the window's close button is drawn
/// again in the top-right 32 x 32 square, where a press asks the host to
/// close the lesson (requestClose).
///
/// Page-bound instrument "curtain". It always covers its parent's rectangle
/// and follows the parent's resizes; the saved "width" and "height" are
/// written for older readers but not applied. The offsets are overlay
/// pixels, fractional, painted at the truncated pixel. Touch and mouse input
/// both drive it; the first contact decides. GUI thread only.
class CurtainOverlay : public MixedInputWidgetBase<QWidget>, public Instrument
{
    Q_OBJECT
    Q_PROPERTY(double deltaX READ deltaX WRITE setDeltaX)
    Q_PROPERTY(double deltaY READ deltaY WRITE setDeltaY)

public:
    /// Edge of the close square in the top-right corner, px.
    static constexpr int closeSquare = 32;
    /// Duration of the bounce back to the rest place, ms.
    static constexpr int bounceMs = 300;

    explicit CurtainOverlay(QWidget *parent = nullptr);
    ~CurtainOverlay() override;

    bool isPageBound() const override { return true; }
    void save(QJsonObject &json) override;
    void load(const QJsonObject &json) override;
    QString typeName() const override { return QStringLiteral("curtain"); }

    double deltaX() const { return m_deltaX; }
    double deltaY() const { return m_deltaY; }
    /// Store the offset and repaint what changed.
    void setDeltaX(double value);
    void setDeltaY(double value);
    /// True while the drag moves the sheet along x, false along y.
    bool horizontalDrag() const { return m_horizontalDrag; }
    QPoint prevPos() const { return m_prevPos; }

    /// Both offsets within w/15 and h/13 (integer divisions, strict).
    bool isAtRest() const;
    /// The 10 ms wait before a bounce, started by a release near the rest place.
    bool isBouncePending() const { return m_bounceTimer.isActive(); }
    /// The running bounce animation, or null.
    QPropertyAnimation *bounceAnimation() const { return m_bounce.data(); }
    /// The sheet's rectangle: the overlay's moved by the truncated offsets.
    QRect sheetRect() const;

signals:
    /// A release beyond the closing threshold; the curtain closes right after.
    void closed();
    /// A press in the close square.
    void requestClose();

public slots:
    /// Starts the bounce of the displaced offset back to 0.
    void timerTick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void pointerPressEvent(PointerEvent *event) override;
    void pointerMoveEvent(PointerEvent *event) override;
    void pointerReleaseEvent(PointerEvent *event) override;

private:
    QRect closeRect() const;
    /// What a sheet at `sheet` paints outside its plain black: its arrows.
    static QRegion arrowRegion(const QRect &sheet);
    /// Repaints only what differs between the sheet at `before` and now.
    void sheetMoved(const QRect &before);

    QPoint m_prevPos;
    bool m_horizontalDrag = true;
    double m_deltaX = 0;
    double m_deltaY = 0;
    QTimer m_bounceTimer;
    QSvgRenderer *m_arrowRenderer = nullptr;
    QPointer<QPropertyAnimation> m_bounce;
    OverlayGeometry *m_geometry = nullptr;
    // The contact that drags the sheet; no drag while it is unset.
    bool m_dragging = false;
    int m_contactId = 0;
};
