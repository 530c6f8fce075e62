/*
 * Builds a panel from a generated form: the spectrum's signal is forwarded unchanged, while the
 * highlight list is filled from a model made here. Each model row carries its colour twice, as a
 * swatch picture to show and as a plain colour to report. A click travels from the list to
 * highlightColorClicked(), which reads the plain colour back and emits it.
 */
#include "ui/TextColorPopup.h"

#include "ui/ColorSpectrum.h"
#include "ui_TextColorPopup.h"

#include <QPainter>
#include <QPixmap>
#include <QStandardItem>
#include <QStandardItemModel>

namespace {

// Shared by the pixmaps, icons and grid cells. The cross in highlightSwatch() uses its last pixel,
// (95, 31), as literals, so change them together.
const QSize swatchSize(96, 32);

} // namespace

TextColorPopup::TextColorPopup(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TextColorPopup>())
{
    m_ui->setupUi(this);
    connect(m_ui->textColorWheel, &ColorSpectrum::colorChanged, this, &TextColorPopup::textColorChanged);

    m_highlightModel = new QStandardItemModel(0, 1, this);
    const QList<QColor> colors = {QColor(Qt::transparent), QColor(Qt::yellow), QColor(Qt::lightGray),
                                  QColor(255, 127, 127),   QColor(127, 255, 127), QColor(144, 144, 255)};
    for (const QColor &color : colors) {
        auto *item = new QStandardItem;
        item->setData(highlightSwatch(color), Qt::DecorationRole);
        item->setData(color, Qt::BackgroundRole);
        m_highlightModel->appendRow(item);
    }

    QListView *list = m_ui->highlightColors;
    // Icon mode by default flows left to right, wraps and lets items be moved; the calls below
    // turn that into one fixed column.
    list->setViewMode(QListView::IconMode);
    list->setModel(m_highlightModel);
    list->setIconSize(swatchSize);
    list->setGridSize(swatchSize);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(false);
    list->setMovement(QListView::Static);
    list->setAutoFillBackground(false);
    // Clicks are still reported without selection, and no swatch stays marked.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(list, &QListView::clicked, this, &TextColorPopup::highlightColorClicked);
}

// Defined here because unique_ptr needs the complete Ui::TextColorPopup to delete it, and the
// header only declares that class.
TextColorPopup::~TextColorPopup() = default;

void TextColorPopup::setTextColor(const QColor &color)
{
    m_ui->textColorWheel->assignColor(color);
}

void TextColorPopup::setHighlightColor(const QColor &)
{
}

ColorSpectrum *TextColorPopup::spectrum() const
{
    return m_ui->textColorWheel;
}

QListView *TextColorPopup::highlightList() const
{
    return m_ui->highlightColors;
}

QPixmap TextColorPopup::highlightSwatch(const QColor &color)
{
    QPixmap pixmap(swatchSize);
    // The comparison includes alpha, so opaque black is filled as an ordinary colour and does not
    // get the cross.
    if (color != QColor(Qt::transparent)) {
        pixmap.fill(color);
        return pixmap;
    }
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.drawLine(QPoint(0, 0), QPoint(95, 31));
    painter.drawLine(QPoint(0, 31), QPoint(95, 0));
    return pixmap;
}

void TextColorPopup::highlightColorClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    emit highlightColorChanged(index.data(Qt::BackgroundRole).value<QColor>());
}
