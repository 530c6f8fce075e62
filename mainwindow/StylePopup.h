#pragma once

#include "document/ShapePtr.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class Canvas;
class ColorSpectrum;
class QAbstractButton;
class QListWidget;
class QSlider;
class ToggleButton;

/// The style panel of the command bar: line thickness, line and fill colour
/// wheels with their opacity sliders, the five dash styles, the pinned
/// colours, and the two pick buttons that switch the canvas into colour-pick
/// mode. It edits the drawing style of the canvas it is wired to, or that
/// canvas's selected shapes (Canvas::createStylePopup wires it). Pressing a
/// slider or a colour wheel opens a style edit on the canvas and releasing it
/// closes the edit, so one drag is one undo step. Owned by whoever asked the
/// canvas for it. GUI thread only.
class StylePopup : public QWidget
{
    Q_OBJECT

public:
    /// Rows of the dash list, in the order shown (row + 1 is the pen style).
    static constexpr int kDashStyleCount = 5;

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
    QListWidget *dashList() const { return m_dashList; }
    QListWidget *pinnedColorList() const { return m_pinnedList; }
    /// The line/fill switch: checked means the fill side.
    ToggleButton *lineFillSwitch() const { return m_lineFillSwitch; }
    QAbstractButton *linePickButton() const { return m_linePickButton; }
    QAbstractButton *fillPickButton() const { return m_fillPickButton; }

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

private:
    /// Loads values into the controls with the loading flag raised.
    template<typename Load>
    void loadValues(Load load);
    void pinColor(const QColor &color);
    void addPinnedSwatch(const QColor &color);
    void pickButtonToggled(QAbstractButton *button, bool checked);

    QPointer<Canvas> m_canvas;
    ToggleButton *m_lineFillSwitch = nullptr;
    ColorSpectrum *m_lineColorWheel = nullptr;
    ColorSpectrum *m_fillColorWheel = nullptr;
    QSlider *m_lineThicknessSlider = nullptr;
    QSlider *m_lineOpacitySlider = nullptr;
    QSlider *m_fillOpacitySlider = nullptr;
    QListWidget *m_dashList = nullptr;
    QListWidget *m_pinnedList = nullptr;
    QAbstractButton *m_linePickButton = nullptr;
    QAbstractButton *m_fillPickButton = nullptr;
};
