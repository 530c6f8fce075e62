#pragma once

#include <QColor>
#include <QList>
#include <QListView>

/// The swatches of a ColorListPicker: one square icon per colour in list
/// order, six to a row, each cell (width / 6) - 1 pixels. GUI thread.
class ColorListView : public QListView
{
    Q_OBJECT

public:
    /// The default palette of twelve colours.
    explicit ColorListView(QWidget *parent = nullptr);
    ColorListView(const QList<QColor> &colors, QWidget *parent);

    static QList<QColor> defaultColors();
    const QList<QColor> &colors() const { return m_colors; }
    void updateCellSize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QColor> m_colors;
};
