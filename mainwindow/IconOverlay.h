#pragma once

#include <QIcon>
#include <QList>
#include <QRect>
#include <QWidget>

/// A dimmed overlay over `area` with a centred square grid of 256 x 256
/// icons; a release on an icon reports its index, any release closes (and so
/// deletes) the overlay. Without icons it closes as soon as it is shown.
/// Widget pixels. GUI thread only.
class IconOverlay : public QWidget
{
    Q_OBJECT

public:
    IconOverlay(const QList<QIcon> &icons, QRect area, QWidget *parent = nullptr);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    /// The cell of icon `index`, widget pixels.
    QRect cellRect(int index) const;

    static constexpr int iconWidth = 256;
    static constexpr int iconHeight = 256;
    static constexpr int gap = 20;

signals:
    void iconClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QList<QIcon> m_icons;
    QRect m_area;
    int m_columns = 0;
    int m_rows = 0;
    QList<QRect> m_cells;
};
