#include "mainwindow/StylePopup.h"

#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Shape.h"
#include "ui/ColorSpectrum.h"
#include "ui/ToggleButton.h"
#include "ui/Utilities.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QToolButton>

namespace {

constexpr int kSwatchSize = 24;

// The canvas asks the lesson window's folder for its popup.
[[maybe_unused]] const bool stylePopupMakerInstalled = [] {
    Canvas::setStylePopupMaker([](Canvas *canvas) -> QWidget * {
        auto *popup = new StylePopup;
        popup->connectToCanvas(canvas);
        return popup;
    });
    return true;
}();

QSlider *makeSlider(int minimum, int maximum, QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    return slider;
}

} // namespace

StylePopup::StylePopup(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QGridLayout(this);

    m_lineFillSwitch = new ToggleButton(this);
    m_lineFillSwitch->setOffLabel(tr("LINE"));
    m_lineFillSwitch->setOnLabel(tr("FILL"));
    layout->addWidget(m_lineFillSwitch, 0, 0, 1, 2);

    layout->addWidget(new QLabel(tr("Thickness"), this), 1, 0);
    m_lineThicknessSlider = makeSlider(1, 30, this);
    layout->addWidget(m_lineThicknessSlider, 1, 1);

    layout->addWidget(new QLabel(tr("Line colour"), this), 2, 0);
    m_lineColorWheel = new ColorSpectrum(this);
    m_lineColorWheel->setMinimumSize(200, 80);
    layout->addWidget(m_lineColorWheel, 2, 1);
    auto *linePick = new QToolButton(this);
    linePick->setText(tr("Pick"));
    linePick->setCheckable(true);
    m_linePickButton = linePick;
    layout->addWidget(linePick, 2, 2);

    layout->addWidget(new QLabel(tr("Line opacity"), this), 3, 0);
    m_lineOpacitySlider = makeSlider(0, 255, this);
    layout->addWidget(m_lineOpacitySlider, 3, 1);

    layout->addWidget(new QLabel(tr("Fill colour"), this), 4, 0);
    m_fillColorWheel = new ColorSpectrum(this);
    m_fillColorWheel->setMinimumSize(200, 80);
    layout->addWidget(m_fillColorWheel, 4, 1);
    auto *fillPick = new QToolButton(this);
    fillPick->setText(tr("Pick"));
    fillPick->setCheckable(true);
    m_fillPickButton = fillPick;
    layout->addWidget(fillPick, 4, 2);

    layout->addWidget(new QLabel(tr("Fill opacity"), this), 5, 0);
    m_fillOpacitySlider = makeSlider(0, 255, this);
    layout->addWidget(m_fillOpacitySlider, 5, 1);

    m_dashList = new QListWidget(this);
    const QStringList dashNames = {tr("Solid"), tr("Dash"), tr("Dot"), tr("Dash dot"), tr("Dash dot dot")};
    m_dashList->addItems(dashNames);
    layout->addWidget(m_dashList, 6, 0, 1, 3);

    m_pinnedList = new QListWidget(this);
    m_pinnedList->setViewMode(QListView::IconMode);
    m_pinnedList->setIconSize(QSize(kSwatchSize, kSwatchSize));
    m_pinnedList->setFlow(QListView::LeftToRight);
    layout->addWidget(m_pinnedList, 7, 0, 1, 3);
    for (const QColor &color : pinnedColors())
        addPinnedSwatch(color);

    for (QSlider *slider : {m_lineThicknessSlider, m_lineOpacitySlider, m_fillOpacitySlider}) {
        connect(slider, &QSlider::sliderPressed, this, &StylePopup::startChangingStyle);
        connect(slider, &QSlider::sliderReleased, this, &StylePopup::stopChangingStyle);
    }
    for (ColorSpectrum *wheel : {m_lineColorWheel, m_fillColorWheel}) {
        connect(wheel, &ColorSpectrum::pressed, this, &StylePopup::startChangingStyle);
        connect(wheel, &ColorSpectrum::released, this, &StylePopup::stopChangingStyle);
    }
    connect(m_dashList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        emit dashStyleSelected(Qt::PenStyle(m_dashList->row(item) + 1));
    });
    // A pinned colour goes into the wheel the switch selects; no edit is open,
    // so it is applied at once.
    connect(m_pinnedList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QColor color = item->data(Qt::UserRole).value<QColor>();
        (m_lineFillSwitch->isOff() ? m_lineColorWheel : m_fillColorWheel)->setColor(color);
    });
    connect(m_linePickButton, &QAbstractButton::toggled, this,
            [this](bool checked) { pickButtonToggled(m_linePickButton, checked); });
    connect(m_fillPickButton, &QAbstractButton::toggled, this,
            [this](bool checked) { pickButtonToggled(m_fillPickButton, checked); });
}

StylePopup::~StylePopup() = default;

void StylePopup::connectToCanvas(Canvas *canvas)
{
    m_canvas = canvas;
    if (!canvas)
        return;
    connect(canvas, &Canvas::shapeSelected, this, &StylePopup::showShapeValues);
    connect(canvas, &Canvas::shapeDeselected, this, &StylePopup::hideShapeValues);
    connect(m_fillColorWheel, &ColorSpectrum::colorChanged, canvas, &Canvas::fillColorChanged);
    connect(m_fillOpacitySlider, &QSlider::valueChanged, canvas, &Canvas::fillOpacityChanged);
    connect(m_lineThicknessSlider, &QSlider::valueChanged, canvas, &Canvas::lineSizeChanged);
    connect(m_lineColorWheel, &ColorSpectrum::colorChanged, canvas, &Canvas::lineColorChanged);
    connect(m_lineOpacitySlider, &QSlider::valueChanged, canvas, &Canvas::lineOpacityChanged);
    connect(this, &StylePopup::dashStyleSelected, canvas, &Canvas::lineDashChanged);
    connect(this, &StylePopup::colorPickModeToggled, canvas, &Canvas::colorPickModeToggled);
    connect(canvas, &Canvas::colorPicking, this, &StylePopup::colorPicking);
    connect(canvas, &Canvas::colorPicked, this, &StylePopup::colorPicked);
    connect(this, &StylePopup::startChangingStyle, canvas, &Canvas::startChangingStyle);
    connect(this, &StylePopup::stopChangingStyle, canvas, &Canvas::stopChangingStyle);
}

bool StylePopup::isLoadingValues()
{
    return Canvas::isStyleLoading();
}

template<typename Load>
void StylePopup::loadValues(Load load)
{
    const bool wasLoading = Canvas::isStyleLoading();
    Canvas::setStyleLoading(true);
    load();
    Canvas::setStyleLoading(wasLoading);
}

void StylePopup::showShapeValues(ShapePtr shape)
{
    if (!shape)
        return;
    loadValues([&] {
        m_lineColorWheel->setColor(shape->lineColorRgb());
        m_lineOpacitySlider->setValue(shape->lineAlpha());
        m_fillColorWheel->setColor(QColor(shape->fillColor().rgb()));
        if (shape->alpha() >= 0)
            m_fillOpacitySlider->setValue(shape->alpha());
        m_lineThicknessSlider->setValue(int(shape->lineWidth()));
        m_dashList->setCurrentRow(qBound(0, shape->dashStyle() - 1, kDashStyleCount - 1));
    });
}

void StylePopup::hideShapeValues(ShapePtr)
{
    if (!m_canvas)
        return;
    if (!m_canvas->selectedShapes().isEmpty()) {
        showShapeValues(m_canvas->selectedShapes().first());
        return;
    }
    Canvas *canvas = m_canvas;
    loadValues([&] {
        m_lineColorWheel->setColor(canvas->lineColor());
        m_lineOpacitySlider->setValue(canvas->lineAlpha());
        m_fillColorWheel->setColor(canvas->fillColor());
        m_fillOpacitySlider->setValue(canvas->fillAlpha());
        m_lineThicknessSlider->setValue(int(canvas->lineWidth()));
        m_dashList->setCurrentRow(qBound(0, canvas->dashStyle() - 1, kDashStyleCount - 1));
    });
}

void StylePopup::colorPicking(QColor color)
{
    (m_lineFillSwitch->isOff() ? m_lineColorWheel : m_fillColorWheel)->setColor(color);
}

void StylePopup::colorPicked(QColor color)
{
    pinColor(color);
    for (QAbstractButton *button : {m_linePickButton, m_fillPickButton}) {
        const QSignalBlocker blocker(button);
        button->setChecked(false);
    }
    emit colorPickModeToggled(false);
}

void StylePopup::pinColor(const QColor &color)
{
    if (!color.isValid())
        return;
    QList<QColor> &pinned = pinnedColors();
    if (pinned.contains(color))
        return;
    pinned.append(color);
    addPinnedSwatch(color);
}

void StylePopup::addPinnedSwatch(const QColor &color)
{
    auto *item = new QListWidgetItem(QIcon(filledPixmap(color, kSwatchSize, kSwatchSize)), QString(), m_pinnedList);
    item->setData(Qt::UserRole, color);
}

void StylePopup::pickButtonToggled(QAbstractButton *button, bool checked)
{
    if (checked) {
        // Picking for the line or the fill follows the button pressed.
        m_lineFillSwitch->setChecked(button == m_fillPickButton);
        QAbstractButton *other = button == m_linePickButton ? m_fillPickButton : m_linePickButton;
        const QSignalBlocker blocker(other);
        other->setChecked(false);
    }
    emit colorPickModeToggled(checked);
}
