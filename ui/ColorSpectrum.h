#pragma once

#include <QColor>
#include <QWidget>

#include <memory>

class QImage;
class QTouchEvent;

/// The colour picker: every hue from left to right and every lightness from
/// top to bottom, between a 4-row white band on top and a 4-row black band at
/// the bottom, with a 20 x 20 swatch of the current colour in the bottom-right
/// corner. Touching or dragging picks the colour under the finger.
///
/// Mouse presses and releases emit pressed() and released(); touches emit
/// neither. Mouse moves that echo a touch are ignored. Coordinates in widget
/// pixels. GUI thread; owned by its Qt parent.
class ColorSpectrum : public QWidget
{
    Q_OBJECT

public:
    explicit ColorSpectrum(QWidget *parent);
    ~ColorSpectrum() override;

    /// The current colour; invalid until one is set or picked (paints black).
    QColor color() const { return m_color; }
    /// Stores `color`, emits colorChanged() and repaints the swatch.
    void setColor(const QColor &color);
    /// Stores `color` without a signal and without repainting (for owners
    /// that mirror an outside value).
    void assignColor(const QColor &color) { m_color = color; }

    /// The rendered spectrum, exactly the widget's size; null before the first
    /// resize.
    const QImage *spectrumImage() const { return m_spectrumImage.get(); }
    /// The spectrum picture for a widget of `size` (RGB32).
    static QImage renderSpectrum(const QSize &size);
    /// Where the current colour is shown.
    QRect swatchRect() const;

    /// Picks the spectrum's colour at `point`: nothing outside the widget;
    /// colorChanged() only when the colour differs from the current one.
    void pick(const QPoint &point);

signals:
    void colorChanged(const QColor &color);
    void pressed();
    void released();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void touchEvent(QTouchEvent *event);

    QColor m_color;
    std::unique_ptr<QImage> m_spectrumImage;
};
