#pragma once

#include <QScrollBar>

/// The scroll bar of dialog lists and scroll areas: a grey rounded track with a
/// bright green rounded handle, 32 px across so a finger can hold it.
///
/// Only the painting is its own; dragging the handle, paging and the wheel are
/// QScrollBar's. Geometry in widget pixels. GUI thread only; owned by its Qt
/// parent (usually the scroll area it is set on).
class RoundedScrollbar : public QScrollBar
{
    Q_OBJECT

public:
    RoundedScrollbar(Qt::Orientation orientation, QWidget *parent);

    /// The rectangle the track fills: the widget inset by 9 px across the
    /// bar's direction.
    QRect trackRect() const;

    /// The rectangle the handle fills inside trackRect(); an empty rectangle
    /// when the range and page step leave nothing to show.
    QRect handleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
