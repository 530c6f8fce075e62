/*
 * Builds the panel that edits line and fill style, and keeps it in step with one canvas in both
 * directions. User changes on the sliders, wheels and dash list go out through signals wired in
 * `connectToCanvas`; selection changes on the canvas come back through `showShapeValues` and
 * `hideShapeValues`, which write the controls while the style loading flag of Canvas is set. The
 * line/fill switch decides which wheel receives picked and pinned colours. The pinned column
 * mirrors the shared PinnedColors list and is rebuilt when that list reports a change.
 */
#include "mainwindow/StylePopup.h"

#include "canvas/Canvas.h"
#include "document/Shape.h"
#include "mainwindow/PinnedColors.h"
#include "ui/ColorSpectrum.h"
#include "ui/TapAndHoldListener.h"
#include "ui/ToggleButton.h"
#include "ui/Utilities.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QSlider>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kButtonSheet = QStringLiteral("border: none;\noutline: none;\n");
const QString kPickerIcon = QStringLiteral(":/icons/svg/ui_color_picker.svg");
const QString kPickerOnIcon = QStringLiteral(":/icons/svg/ui_color_picker_highlight.svg");
const QString kPinIcon = QStringLiteral(":/icons/svg/ui_color_pin.svg");

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

// The range has to be set before the value, because QSlider clamps a value to its current range.
// With the default range of 0 to 99, an opacity of 255 set first would end up as 99.
QSlider *makeSlider(const QString &name, int minimum, int maximum, int value, QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    slider->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    slider->setMinimumHeight(22);
    slider->setMaximumWidth(200);
    return slider;
}

// The button is checkable and its owner reacts to `toggled`. With `highlightWhenOn` false no icon
// is registered for the On state, so QIcon falls back to the Off picture when the button is
// checked.
QToolButton *makePickButton(const QString &name, bool highlightWhenOn, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setStyleSheet(kButtonSheet);
    button->setText(QStringLiteral("..."));
    QIcon icon;
    icon.addFile(kPickerIcon, QSize(), QIcon::Normal, QIcon::Off);
    if (highlightWhenOn)
        icon.addFile(kPickerOnIcon, QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setCheckable(true);
    return button;
}

/// "Line color" / "Fill color" with its pick button between two spacers.
QHBoxLayout *colorHeader(const QString &layoutName, const QString &labelName, const QString &text,
                         QToolButton *pick, QWidget *parent)
{
    // Created without a parent: the caller must add the row to a layout, which then takes
    // ownership of it.
    auto *row = new QHBoxLayout;
    row->setObjectName(layoutName);
    auto *label = new QLabel(text, parent);
    label->setObjectName(labelName);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    label->setMaximumHeight(30);
    label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    row->addWidget(label);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(pick);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return row;
}

// Draws the sample line for one row of the dash list. QPen's default square cap adds half the pen
// width at each end, so with a width of 8 the line from x = 4 to x = 96 covers 0 to 100, the full
// pixmap, and stays clear of the top and bottom edges (y from 6 to 14 of 20).
QPixmap dashPixmap(Qt::PenStyle style)
{
    QPixmap pixmap(100, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 8, style));
    painter.drawLine(QPointF(4, 10), QPointF(96, 10));
    return pixmap;
}

} // namespace

StylePopup::StylePopup(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StylePopup"));
    setWindowTitle(QStringLiteral("Form"));
    resize(630, 395);
    setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    setAttribute(Qt::WA_AcceptTouchEvents);

    auto *top = new QHBoxLayout(this);
    top->setObjectName(QStringLiteral("horizontalLayout_4"));
    auto *main = new QVBoxLayout;
    main->setObjectName(QStringLiteral("verticalLayout_4"));
    top->addLayout(main);

    auto *switchRow = new QHBoxLayout;
    switchRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_lineFillSwitch = new ToggleButton(this);
    m_lineFillSwitch->setObjectName(QStringLiteral("lineOrFillBtn"));
    m_lineFillSwitch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_lineFillSwitch->setMinimumSize(75, 30);
    m_lineFillSwitch->setCheckable(true);
    m_lineFillSwitch->setOffLabel(tr("LINE"));
    m_lineFillSwitch->setOnLabel(tr("FILL"));
    switchRow->addWidget(m_lineFillSwitch);
    switchRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    main->addLayout(switchRow);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("stackedWidget"));
    auto *linePage = new QWidget(m_pages);
    linePage->setObjectName(QStringLiteral("page"));
    auto *fillPage = new QWidget(m_pages);
    fillPage->setObjectName(QStringLiteral("page_2"));
    // Both pages are built before the stack gets them, and their order fixes the indexes used
    // later: 0 is the line page, 1 the fill page.
    buildLinePage(linePage);
    buildFillPage(fillPage);
    m_pages->addWidget(linePage);
    m_pages->addWidget(fillPage);
    m_pages->setCurrentIndex(0);
    main->addWidget(m_pages);

    auto *side = new QVBoxLayout;
    side->setObjectName(QStringLiteral("verticalLayout_5"));
    top->addLayout(side);
    buildPinnedColumn(side);

    // White fill and black line until a canvas's values are loaded.
    m_fillColorWheel->assignColor(Qt::white);
    m_lineColorWheel->assignColor(Qt::black);
    // Needs the combo box made by `buildLinePage`, just as `reloadPinnedColors` below needs the
    // model made by `buildPinnedColumn`. The connections come after these first values, so setting
    // them triggers none of this popup's slots.
    fillDashModel();
    reloadPinnedColors();

    // `activated` fires only when the user chooses an entry, not on `setCurrentIndex`. Loading a
    // shape's dash style into the list therefore doesn't send it back as `dashStyleSelected`.
    connect(m_dashStyles, QOverload<int>::of(&QComboBox::activated), this, &StylePopup::dashActivated);
    connect(m_lineFillSwitch, &QAbstractButton::toggled, this, &StylePopup::lineOrFillToggled);
    connect(m_pinColorBtn, &QAbstractButton::clicked, this, &StylePopup::pinCurrentColor);
    connect(m_pinnedView, &QAbstractItemView::clicked, this, &StylePopup::pinnedColorClicked);
    connect(m_pickLineColorBtn, &QAbstractButton::toggled, this, &StylePopup::pickLineColor);
    connect(m_pickFillColorBtn, &QAbstractButton::toggled, this, &StylePopup::pickFillColor);
    // Press and release are passed on as the popup's own signals, so a drag on a slider or wheel
    // is framed by one `startChangingStyle` and one `stopChangingStyle`, with the value changes in
    // between.
    for (QSlider *slider : {m_fillOpacitySlider, m_lineThicknessSlider, m_lineOpacitySlider}) {
        connect(slider, &QSlider::sliderPressed, this, &StylePopup::startChangingStyle);
        connect(slider, &QSlider::sliderReleased, this, &StylePopup::stopChangingStyle);
    }
    for (ColorSpectrum *wheel : {m_lineColorWheel, m_fillColorWheel}) {
        connect(wheel, &ColorSpectrum::pressed, this, &StylePopup::startChangingStyle);
        connect(wheel, &ColorSpectrum::released, this, &StylePopup::stopChangingStyle);
    }
    // Listens on the viewport rather than on the view, because `pinnedColorsTapAndHold` gives the
    // position to `indexAt`, which expects viewport coordinates.
    auto *hold = new TapAndHoldListener(m_pinnedView->viewport());
    connect(hold, &TapAndHoldListener::holdDetected, this, &StylePopup::pinnedColorsTapAndHold);
    // The list is shared, so a colour pinned or removed elsewhere shows up here too. Pinning and
    // unpinning in this popup don't touch the model directly but rely on this signal.
    connect(PinnedColors::instance(), &PinnedColors::changed, this, &StylePopup::reloadPinnedColors);
}

StylePopup::~StylePopup() = default;

void StylePopup::buildLinePage(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *box = new QVBoxLayout;
    box->setObjectName(QStringLiteral("strokeBox"));
    outer->addLayout(box);

    box->addWidget(makeLabel(QStringLiteral("lineThicknessLbl"), tr("Line thickness"), page));
    m_lineThicknessSlider = makeSlider(QStringLiteral("lineThicknessSlider"), 1, 30, 16, page);
    box->addWidget(m_lineThicknessSlider);
    box->addWidget(makeLabel(QStringLiteral("lineOpacityLbl"), tr("Opacity"), page));
    m_lineOpacitySlider = makeSlider(QStringLiteral("lineOpacitySlider"), 0, 255, 255, page);
    box->addWidget(m_lineOpacitySlider);
    box->addWidget(makeLabel(QStringLiteral("lineStyleLbl"), tr("Line style"), page));
    m_dashStyles = new QComboBox(page);
    m_dashStyles->setObjectName(QStringLiteral("dashStyles"));
    m_dashStyles->setMaximumWidth(200);
    box->addWidget(m_dashStyles);

    m_pickLineColorBtn = makePickButton(QStringLiteral("pickLineColorBtn"), true, page);
    QHBoxLayout *header = colorHeader(QStringLiteral("horizontalLayout_2"), QStringLiteral("lineColorLbl"),
                                      tr("Line color"), m_pickLineColorBtn, page);
    // Reads the margins first so that only the top one changes, to 4; the other three keep the
    // style's values.
    const QMargins margins = header->contentsMargins();
    header->setContentsMargins(margins.left(), 4, margins.right(), margins.bottom());
    box->addLayout(header);

    m_lineColorWheel = new ColorSpectrum(page);
    m_lineColorWheel->setObjectName(QStringLiteral("lineColorWheel"));
    m_lineColorWheel->setMinimumSize(300, 120);
    box->addWidget(m_lineColorWheel);
}

void StylePopup::buildFillPage(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    auto *box = new QVBoxLayout;
    box->setObjectName(QStringLiteral("fillBox"));
    outer->addLayout(box);

    box->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    box->addWidget(makeLabel(QStringLiteral("fillOpacityLbl"), tr("Opacity"), page));
    m_fillOpacitySlider = makeSlider(QStringLiteral("fillOpacitySlider"), 0, 255, 255, page);
    box->addWidget(m_fillOpacitySlider);
    box->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // The fill page's pick button looks the same checked or not.
    m_pickFillColorBtn = makePickButton(QStringLiteral("pickFillColorBtn"), false, page);
    box->addLayout(colorHeader(QStringLiteral("horizontalLayout_3"), QStringLiteral("fillColorLbl"),
                               tr("Fill color"), m_pickFillColorBtn, page));
    m_fillColorWheel = new ColorSpectrum(page);
    m_fillColorWheel->setObjectName(QStringLiteral("fillColorWheel"));
    m_fillColorWheel->setMinimumSize(148, 148);
    box->addWidget(m_fillColorWheel);
}

void StylePopup::buildPinnedColumn(QLayout *layout)
{
    m_pinColorBtn = new QToolButton(this);
    m_pinColorBtn->setObjectName(QStringLiteral("pinColorBtn"));
    m_pinColorBtn->setStyleSheet(kButtonSheet);
    m_pinColorBtn->setText(QStringLiteral("..."));
    m_pinColorBtn->setIcon(QIcon(kPinIcon));
    m_pinColorBtn->setIconSize(QSize(32, 32));
    layout->addWidget(m_pinColorBtn);

    // One row per pinned colour, filled by `reloadPinnedColors`. The row number must match the
    // colour's position in PinnedColors, since it is passed to `unpin`.
    m_pinnedModel = new QStandardItemModel(0, 1, this);
    m_pinnedView = new QListView(this);
    m_pinnedView->setObjectName(QStringLiteral("pinnedColors"));
    m_pinnedView->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_pinnedView->setMaximumWidth(kSwatchSize);
    m_pinnedView->setFocusPolicy(Qt::NoFocus);
    m_pinnedView->setStyleSheet(QStringLiteral("background: transparent;\nQListView {\n    outline: 0;\n}\n\n"));
    m_pinnedView->setFrameShape(QFrame::NoFrame);
    m_pinnedView->setFrameShadow(QFrame::Plain);
    m_pinnedView->setModel(m_pinnedModel);
    m_pinnedView->setViewMode(QListView::IconMode);
    m_pinnedView->setIconSize(QSize(kSwatchSize, kSwatchSize));
    // The grid cell is as wide as the view's maximum width, and wrapping is off, so the swatches
    // form a single column. Static movement keeps the user from dragging them out of order.
    m_pinnedView->setGridSize(QSize(kSwatchSize, kSwatchSize));
    m_pinnedView->setFlow(QListView::TopToBottom);
    m_pinnedView->setWrapping(false);
    m_pinnedView->setMovement(QListView::Static);
    m_pinnedView->setSelectionMode(QAbstractItemView::NoSelection);
    m_pinnedView->setAutoFillBackground(false);
    m_pinnedView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pinnedView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_pinnedView);
}

// Row r shows pen style r + 1, because Qt::NoPen is 0 and is not offered: row 0 is Qt::SolidLine
// (1), row 1 Qt::DashLine (2). `dashActivated` and both loading methods use the same offset, so
// they must change together.
void StylePopup::fillDashModel()
{
    m_dashModel = new QStandardItemModel(0, 1, this);
    for (int row = 0; row < kDashStyleCount; ++row) {
        auto *item = new QStandardItem;
        item->setData(dashPixmap(Qt::PenStyle(row + 1)), Qt::DecorationRole);
        m_dashModel->appendRow(item);
    }
    m_dashStyles->setModel(m_dashModel);
    m_dashStyles->setIconSize(QSize(100, 20));
}

// Rebuilds all rows instead of patching them, which keeps row order equal to list order. Model
// indexes taken before a reload are no longer valid after it.
void StylePopup::reloadPinnedColors()
{
    m_pinnedModel->removeRows(0, m_pinnedModel->rowCount());
    for (const QColor &color : PinnedColors::instance()->colors()) {
        auto *item = new QStandardItem;
        item->setData(filledPixmap(color, kSwatchSize, kSwatchSize), Qt::DecorationRole);
        // The swatch picture is only for display. This role holds the exact colour, which the
        // click and the tap-and-hold handlers read back.
        item->setData(color, Qt::BackgroundRole);
        m_pinnedModel->appendRow(item);
    }
}

QAbstractButton *StylePopup::pinButton() const
{
    return m_pinColorBtn;
}

QAbstractButton *StylePopup::linePickButton() const
{
    return m_pickLineColorBtn;
}

QAbstractButton *StylePopup::fillPickButton() const
{
    return m_pickFillColorBtn;
}

// Wires the popup and the canvas together in both directions. A null canvas is stored as well and
// makes no connections; `hideShapeValues` then returns without loading anything.
void StylePopup::connectToCanvas(Canvas *canvas)
{
    m_canvas = canvas;
    if (!canvas)
        return;
    connect(canvas, &Canvas::shapeSelected, this, &StylePopup::showShapeValues);
    connect(canvas, &Canvas::shapeDeselected, this, &StylePopup::hideShapeValues);
    // From here each control goes straight to its canvas slot. `setValue` during a load also emits
    // `valueChanged` when the number differs, which is why `loadValues` raises the loading flag
    // around it.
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

// Runs `load` with the style loading flag set, so code reached by the controls' signals can tell a
// load from a user's change. The flag is static on Canvas, not kept per popup. The earlier value
// is put back rather than false, so a load nested in another one doesn't end the outer load's
// protection.
template<typename Load>
void StylePopup::loadValues(Load load)
{
    const bool wasLoading = Canvas::isStyleLoading();
    Canvas::setStyleLoading(true);
    load();
    Canvas::setStyleLoading(wasLoading);
    m_lineColorWheel->update();
    m_fillColorWheel->update();
}

// Copies one shape's style into the controls; a null shape leaves them as they are. The order
// inside the load doesn't matter, as the flag covers all of it.
void StylePopup::showShapeValues(ShapePtr shape)
{
    if (!shape)
        return;
    loadValues([&] {
        m_lineColorWheel->assignColor(shape->lineColorRgb());
        m_lineOpacitySlider->setValue(shape->lineAlpha());
        m_fillColorWheel->assignColor(shape->fillColor());
        // A negative alpha: the shape has no fill opacity of its own.
        if (shape->alpha() >= 0)
            m_fillOpacitySlider->setValue(shape->alpha());
        // The fraction is cut off and the slider then clamps to 1..30: a width of 2.7 shows as 2,
        // and 0.5 becomes 0 and shows as 1.
        m_lineThicknessSlider->setValue(int(shape->lineWidth()));
        // Turns the pen style into a row and clamps it to the list: style 3 selects row 2, while
        // style 0 (no pen) gives -1 and selects row 0.
        m_dashStyles->setCurrentIndex(qBound(0, shape->dashStyle() - 1, kDashStyleCount - 1));
    });
}

// Ignores the shape it is given and looks at what the canvas still has selected. If shapes remain,
// the first one's style is shown; otherwise the controls go back to the canvas's own style.
void StylePopup::hideShapeValues(ShapePtr)
{
    // The canvas this popup serves: the desktop panel shows its own
    // canvas's style, not the lesson window's.
    if (!m_canvas)
        return;
    if (!m_canvas->selectedShapes().isEmpty()) {
        showShapeValues(m_canvas->selectedShapes().first());
        return;
    }
    Canvas *canvas = m_canvas;
    loadValues([&] {
        m_lineColorWheel->assignColor(canvas->lineColor());
        m_lineOpacitySlider->setValue(canvas->lineAlpha());
        m_fillColorWheel->assignColor(canvas->fillColor());
        m_fillOpacitySlider->setValue(canvas->fillAlpha());
        m_lineThicknessSlider->setValue(int(canvas->lineWidth()));
        m_dashStyles->setCurrentIndex(qBound(0, canvas->dashStyle() - 1, kDashStyleCount - 1));
    });
}

// Target of both picked and pinned colours. It depends on the line/fill switch alone, not on which
// pick button was pressed, since `pickToggled` keeps the two buttons in the same state.
ColorSpectrum *StylePopup::selectedWheel() const
{
    return m_lineFillSwitch->isChecked() ? m_fillColorWheel : m_lineColorWheel;
}

void StylePopup::colorPicking(QColor color)
{
    selectedWheel()->setColor(color);
}

// Ends picking: pins the final colour, releases both pick buttons and reports the end once. With
// the guard up, the `toggled` signals of the buttons return early in `pickToggled`; without it the
// mode change would be emitted a second time.
void StylePopup::colorPicked(QColor color)
{
    PinnedColors::instance()->pin(color);
    m_pickGuard = true;
    m_pickLineColorBtn->setChecked(false);
    m_pickFillColorBtn->setChecked(false);
    emit colorPickModeToggled(false);
    m_pickGuard = false;
}

void StylePopup::dashActivated(int index)
{
    emit dashStyleSelected(Qt::PenStyle(index + 1));
}

void StylePopup::lineOrFillToggled()
{
    m_pages->setCurrentIndex(m_lineFillSwitch->isChecked() ? 1 : 0);
}

void StylePopup::pinCurrentColor()
{
    // Asks the visible page instead of the switch. Both agree, because `lineOrFillToggled` sets
    // the page from the switch and the popup starts on page 0 with the switch off.
    const ColorSpectrum *wheel = m_pages->currentIndex() == 1 ? m_fillColorWheel : m_lineColorWheel;
    PinnedColors::instance()->pin(wheel->color());
}

void StylePopup::pinnedColorClicked(QModelIndex index)
{
    const QColor color = index.data(Qt::BackgroundRole).value<QColor>();
    // A row without a readable colour must not reach the canvas's style.
    if (color.isValid())
        selectedWheel()->setColor(color);
}

void StylePopup::pickLineColor(bool checked)
{
    pickToggled(m_pickFillColorBtn, checked);
}

void StylePopup::pickFillColor(bool checked)
{
    pickToggled(m_pickLineColorBtn, checked);
}

// Mirrors a pick button's state onto the other one and announces the mode once. Example: checking
// the line button checks the fill button, whose `toggled` comes back here through `pickFillColor`
// and stops at the guard, so a single `colorPickModeToggled(true)` goes out.
void StylePopup::pickToggled(QToolButton *other, bool checked)
{
    if (m_pickGuard)
        return;
    m_pickGuard = true;
    other->setChecked(checked);
    emit colorPickModeToggled(checked);
    m_pickGuard = false;
}

// Removes the held swatch from the shared list; a hold on empty space below the swatches does
// nothing. Row and colour are both passed, so the entry is named by its position as well as its
// value. The colour is copied out first, as a reload deletes the row it came from.
void StylePopup::pinnedColorsTapAndHold(QPoint pos)
{
    const QModelIndex index = m_pinnedView->indexAt(pos);
    if (!index.isValid())
        return;
    const QColor color = index.data(Qt::BackgroundRole).value<QColor>();
    PinnedColors::instance()->unpin(index.row(), color);
}
