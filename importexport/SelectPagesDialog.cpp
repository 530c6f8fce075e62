/*
 * Lets the user tick pages in a grid of thumbnails and hands back the ticked rows. The constructor
 * fills the model with numbered items showing a grey card, then starts a zero-interval timer. On a
 * timeout paintSomeThumbnails() paints for a few milliseconds, asking nextThumbnailRow() what to
 * paint next, and restarts the timer until m_pending reaches 0. m_pages, m_painted and the model
 * share one row numbering, so rows must not be added, removed or moved after construction.
 */
#include "importexport/SelectPagesDialog.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "ui/RoundedScrollbar.h"
#include "ui_SelectPagesDialog.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QStandardItemModel>

namespace {

/// Time one event-loop turn may spend painting page pictures, so that input
/// and the view's own painting still get their turn within a frame.
constexpr qint64 kPaintBudgetNs = 6'000'000;

/// What an item shows until its page picture is painted.
const QPixmap &placeholder()
{
    // Made on first use and shared by the items; a QPixmap needs a running QGuiApplication, so it
    // cannot be a plain global.
    static const QPixmap picture = [] {
        QPixmap plain(SelectPagesDialog::thumbnailSize());
        plain.fill(QColor(0x5c, 0x5c, 0x5c));
        QPainter painter(&plain);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(plain.rect().adjusted(0, 0, -1, -1));
        return plain;
    }();
    return picture;
}

} // namespace

SelectPagesDialog::SelectPagesDialog(Document *document, Canvas *canvas, QWidget *parent)
    : SelectPagesDialog(document, document ? document->pages().toList() : QList<PagePtr>(), canvas, parent)
{
}

// The parent is used to centre the dialog and is not passed to the base class, so it does not own
// the dialog. Without a canvas no page starts out ticked.
SelectPagesDialog::SelectPagesDialog(Document *document, const QList<PagePtr> &pages, Canvas *canvas,
                                     QWidget *parent)
    : Dialog(nullptr)
    , ui(new Ui::SelectPagesDialog)
    , m_model(new QStandardItemModel(this))
    , m_boardSize(canvas ? canvas->size() : QSize())
{
    ui->setupUi(this);
    setupDialog();
    ui->keepInSyncBox->hide();

    QListView *view = ui->pageView;
    view->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, view));
    view->setResizeMode(QListView::Adjust);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setViewMode(QListView::IconMode);
    view->setIconSize(thumbnailSize());
    view->setGridSize(thumbnailSize() + QSize(20, 30));
    view->setMovement(QListView::Static);

    // The pages, their numbers and ticks at once; the pictures follow.
    const PagePtr current = canvas ? canvas->page() : PagePtr();
    for (int row = 0; row < pages.size(); ++row) {
        const PagePtr &page = pages.at(row);
        // The label is the page's place in the document, not its row: given just the third and
        // fifth page, the rows read "3" and "5". A page the document does not know gets its row
        // plus one.
        const int index = document && page ? document->indexOf(page) : -1;
        auto *item = new QStandardItem(QString::number((index >= 0 ? index : row) + 1));
        // Not user-checkable: the tap on the item toggles it (pageClicked),
        // so a tap on the check box itself does not toggle twice.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setData(placeholder(), Qt::DecorationRole);
        item->setCheckState(page && page == current ? Qt::Checked : Qt::Unchecked);
        m_model->appendRow(item);
        m_pages.append(page);
    }
    m_painted.fill(false, m_pages.size());
    m_pending = m_pages.size();
    view->setModel(m_model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(ui->exportBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->selectAllBtn, &QPushButton::clicked, this, &SelectPagesDialog::selectAll);
    connect(view, &QListView::clicked, this, &SelectPagesDialog::pageClicked);

    m_thumbnailTimer.setSingleShot(true);
    m_thumbnailTimer.setInterval(0);
    connect(&m_thumbnailTimer, &QTimer::timeout, this, &SelectPagesDialog::paintSomeThumbnails);
    // With no pages the timer never starts, and thumbnailsFinished is not emitted.
    if (m_pending > 0)
        m_thumbnailTimer.start();

    muteDefaultSound();
    centerOnParent(this, parent);
}

SelectPagesDialog::~SelectPagesDialog()
{
    restoreDefaultSound();
    delete ui;
}

void SelectPagesDialog::setSynchronizeMode()
{
    ui->exportBtn->setText(tr("Synchronize"));
    ui->keepInSyncBox->show();
}

bool SelectPagesDialog::keepInSync() const
{
    return ui->keepInSyncBox->isChecked();
}

// These are rows of the list given to the constructor, in rising order, not page numbers: with
// pages 3 and 5 listed and both ticked, the result is 0 and 1.
QList<int> SelectPagesDialog::selectedPages() const
{
    QList<int> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row)->checkState() == Qt::Checked)
            rows.append(row);
    }
    return rows;
}

void SelectPagesDialog::setSelectedPages(const QList<int> &rows)
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_model->item(row)->setCheckState(rows.contains(row) ? Qt::Checked : Qt::Unchecked);
}

void SelectPagesDialog::selectAll()
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_model->item(row)->setCheckState(Qt::Checked);
}

void SelectPagesDialog::pageClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    QStandardItem *item = m_model->itemFromIndex(index);
    item->setCheckState(item->checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
}

// --- Page pictures ------------------------------------------------------------------

int SelectPagesDialog::nextThumbnailRow() const
{
    // The rows in view first, then those below them (where the user scrolls
    // next), then those above.
    const QRect shown = ui->pageView->viewport()->rect();
    int firstShown = -1;
    // The rows in view are taken to be one unbroken run, so the scan stops at the first hidden row
    // after it. With 20 pages and rows 6 to 11 in view, the order is 6 to 11, 12 to 19, then 5
    // down to 0.
    for (int row = 0; row < m_pages.size(); ++row) {
        if (!ui->pageView->visualRect(m_model->index(row, 0)).intersects(shown)) {
            if (firstShown >= 0)
                break;
            continue;
        }
        if (firstShown < 0)
            firstShown = row;
        if (!m_painted.at(row))
            return row;
    }
    // When no row is in view firstShown is -1: this loop then covers the whole list and the next
    // one does nothing.
    for (int row = std::max(firstShown, 0); row < m_pages.size(); ++row) {
        if (!m_painted.at(row))
            return row;
    }
    for (int row = firstShown - 1; row >= 0; --row) {
        if (!m_painted.at(row))
            return row;
    }
    return -1;
}

// Must be called for an unpainted row, as m_pending is lowered without checking. A null page
// becomes a plain white picture.
void SelectPagesDialog::paintThumbnail(int row)
{
    QPixmap picture(thumbnailSize());
    picture.fill(Qt::white);
    if (const PagePtr &page = m_pages.at(row)) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        page->renderThumbnail(&painter, m_boardSize, QRect(QPoint(0, 0), thumbnailSize()));
    }
    m_model->item(row)->setData(picture, Qt::DecorationRole);
    m_painted[row] = true;
    --m_pending;
}

void SelectPagesDialog::paintSomeThumbnails()
{
    QElapsedTimer spent;
    spent.start();
    // At least one picture is painted per turn, even if it exceeds the budget. At 4 ms a page, two
    // are painted: 4 ms is below the limit of 6, 8 ms is not.
    do {
        const int row = nextThumbnailRow();
        if (row < 0)
            break;
        paintThumbnail(row);
    } while (m_pending > 0 && spent.nsecsElapsed() < kPaintBudgetNs);
    if (m_pending > 0)
        m_thumbnailTimer.start();
    else
        emit thumbnailsFinished();
}
