#pragma once

#include "document/ShapePtr.h"

#include <QColor>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class Canvas;
class ColorSpectrum;
class QAbstractButton;
class QComboBox;
class QListView;
class QSlider;
class QStackedWidget;
class QStandardItemModel;
class QToolButton;
class ToggleButton;

/// The style panel of the command bar: line thickness, line opacity, dash
/// style and line colour on the LINE page, fill opacity and fill colour on
/// the FILL page, and a column of pinned colours beside both. It holds no
/// style of its own and never touches a shape: it shows values and emits
/// changes; the canvas it is wired to (Canvas::createStylePopup) applies each
/// change to its selected shapes as an undoable step or keeps it as its
/// drawing style. Pressing a slider or a colour wheel opens a style edit on
/// the canvas and releasing it closes the edit, so one drag is one undo step.
///
/// The pinned colours are the one process-wide list (PinnedColors): every
/// panel shows it row for row and follows every change at once.
///
/// Owned by whoever asked the canvas for it (the command-bar popup that
/// shows it). GUI thread only.
class StylePopup : public QWidget
{
    Q_OBJECT

public:
    /// Rows of the dash list, in the order shown (row + 1 is the pen style).
    static constexpr int kDashStyleCount = 5;
    /// Edge of a pinned swatch, px.
    static constexpr int kSwatchSize = 32;

    explicit StylePopup(QWidget *parent = nullptr);
    ~StylePopup() override;

    /// Makes the popup's connections with `canvas` (and remembers it for
    /// hideShapeValues).
    void connectToCanvas(Canvas *canvas);

    ColorSpectrum *lineColorWheel() const { return m_lineColorWheel; }
    QSlider *lineOpacitySlider() const { return m_lineOpacitySlider; }
    QSlider *lineThicknessSlider() const { return m_lineThicknessSlider; }
    ColorSpectrum *fillColorWheel() const { return m_fillColorWheel; }
    QSlider *fillOpacitySlider() const { return m_fillOpacitySlider; }
    /// The dash styles; activating row i emits dashStyleSelected(i + 1).
    QComboBox *dashStyles() const { return m_dashStyles; }
    /// The column of pinned swatches and its model (one row per colour; the
    /// colour in Qt::BackgroundRole, its swatch in Qt::DecorationRole).
    QListView *pinnedColorList() const { return m_pinnedView; }
    QStandardItemModel *pinnedModel() const { return m_pinnedModel; }
    QAbstractButton *pinButton() const;
    /// The line/fill switch: checked means the fill side.
    ToggleButton *lineFillSwitch() const { return m_lineFillSwitch; }
    /// Page 0 the line controls, page 1 the fill controls.
    QStackedWidget *pages() const { return m_pages; }
    QAbstractButton *linePickButton() const;
    QAbstractButton *fillPickButton() const;

    /// True while any popup loads values into its own controls; the canvas's
    /// style slots ignore their input then.
    static bool isLoadingValues();

public slots:
    /// Shows the shape's line colour, line opacity, fill colour, fill opacity
    /// (when it has one), line width and dash style.
    void showShapeValues(ShapePtr shape);
    /// Shows the canvas's first selected shape, else the canvas's drawing
    /// style.
    void hideShapeValues(ShapePtr shape);
    /// A live colour of the colour picker: into the wheel the switch selects
    /// (which passes it on with colorChanged).
    void colorPicking(QColor color);
    /// The colour picker's last colour: pinned; the pick mode ends.
    void colorPicked(QColor color);

signals:
    void dashStyleSelected(Qt::PenStyle style);
    void colorPickModeToggled(bool enabled);
    void startChangingStyle();
    void stopChangingStyle();

private slots:
    void dashActivated(int index);
    void lineOrFillToggled();
    void pinCurrentColor();
    void pinnedColorClicked(QModelIndex index);
    void pickLineColor(bool checked);
    void pickFillColor(bool checked);
    /// A 500 ms hold at `pos` (viewport pixels) unpins the swatch there.
    void pinnedColorsTapAndHold(QPoint pos);

private:
    /// Loads values into the controls with the loading flag raised.
    template<typename Load>
    void loadValues(Load load);
    void buildLinePage(QWidget *page);
    void buildFillPage(QWidget *page);
    void buildPinnedColumn(QLayout *layout);
    void fillDashModel();
    /// The rows of the pinned model become the process-wide list.
    void reloadPinnedColors();
    void pickToggled(QToolButton *other, bool checked);
    /// The wheel the LINE/FILL switch selects.
    ColorSpectrum *selectedWheel() const;

    QPointer<Canvas> m_canvas;
    ToggleButton *m_lineFillSwitch = nullptr;
    QStackedWidget *m_pages = nullptr;
    ColorSpectrum *m_lineColorWheel = nullptr;
    ColorSpectrum *m_fillColorWheel = nullptr;
    QSlider *m_lineThicknessSlider = nullptr;
    QSlider *m_lineOpacitySlider = nullptr;
    QSlider *m_fillOpacitySlider = nullptr;
    QComboBox *m_dashStyles = nullptr;
    QStandardItemModel *m_dashModel = nullptr;
    QListView *m_pinnedView = nullptr;
    QStandardItemModel *m_pinnedModel = nullptr;
    QToolButton *m_pinColorBtn = nullptr;
    QToolButton *m_pickLineColorBtn = nullptr;
    QToolButton *m_pickFillColorBtn = nullptr;
    /// Keeps the two pick buttons from echoing each other's toggles.
    bool m_pickGuard = false;
};
