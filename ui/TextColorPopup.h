#pragma once

#include <QColor>
#include <QModelIndex>
#include <QWidget>

#include <memory>

class ColorSpectrum;
class QListView;
class QStandardItemModel;

namespace Ui {
class TextColorPopup;
}

/// The colour panel of the text format toolbar: a spectrum for the text colour
/// beside a column of six highlight swatches (the first, a white box with a
/// black cross, means no highlight: Qt::transparent).
///
/// Picking in the spectrum emits textColorChanged(); tapping a swatch emits
/// highlightColorChanged(). GUI thread; owned by its Qt parent.
class TextColorPopup : public QWidget
{
    Q_OBJECT

public:
    explicit TextColorPopup(QWidget *parent);
    ~TextColorPopup() override;

    /// Shows `color` as the current text colour, without a signal or repaint.
    void setTextColor(const QColor &color);
    /// The highlight list shows no current colour: this does nothing.
    void setHighlightColor(const QColor &color);

    ColorSpectrum *spectrum() const;
    QListView *highlightList() const;
    QStandardItemModel *highlightModel() const { return m_highlightModel; }

    /// The 96 x 32 swatch of a highlight colour.
    static QPixmap highlightSwatch(const QColor &color);

signals:
    void textColorChanged(const QColor &color);
    void highlightColorChanged(const QColor &color);

public slots:
    void highlightColorClicked(const QModelIndex &index);

private:
    std::unique_ptr<Ui::TextColorPopup> m_ui;
    QStandardItemModel *m_highlightModel = nullptr;
};
