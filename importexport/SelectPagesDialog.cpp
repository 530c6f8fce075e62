#include "importexport/SelectPagesDialog.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QSize kThumbnail(160, 120);
}

SelectPagesDialog::SelectPagesDialog(Document *document, Canvas *canvas, QWidget *parent)
    : SelectPagesDialog(document, document ? document->pages().toList() : QList<PagePtr>(), canvas, parent)
{
}

SelectPagesDialog::SelectPagesDialog(Document *, const QList<PagePtr> &pages, Canvas *canvas, QWidget *parent)
    : Dialog(parent)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("SelectPagesDialog"));
    setWindowTitle(tr("Select pages"));
    auto *layout = new QVBoxLayout(this);
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(kThumbnail);
    m_list->setResizeMode(QListView::Adjust);
    layout->addWidget(m_list);
    const QSize board = canvas ? canvas->size() : QSize();
    for (int row = 0; row < pages.size(); ++row) {
        QPixmap picture(kThumbnail);
        picture.fill(Qt::white);
        if (pages.at(row)) {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            pages.at(row)->renderThumbnail(&painter, board, QRect(QPoint(0, 0), kThumbnail));
        }
        auto *item = new QListWidgetItem(QIcon(picture), tr("Page %1").arg(row + 1), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    m_keepInSync = new QCheckBox(tr("Keep in sync"), this);
    m_keepInSync->setObjectName(QStringLiteral("keepInSyncCheck"));
    m_keepInSync->hide();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_keepInSync);
    m_acceptButton = new QPushButton(tr("Export"), this);
    m_acceptButton->setObjectName(QStringLiteral("exportBtn"));
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelBtn"));
    connect(m_acceptButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(m_acceptButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    resize(720, 520);
    reserveTitleBarSpace();
    setupDialog();
}

void SelectPagesDialog::setSynchronizeMode()
{
    m_acceptButton->setText(tr("Synchronize"));
    m_keepInSync->show();
}

bool SelectPagesDialog::keepInSync() const
{
    return m_keepInSync->isChecked();
}

QList<int> SelectPagesDialog::selectedPages() const
{
    QList<int> rows;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->checkState() == Qt::Checked)
            rows.append(row);
    }
    return rows;
}

void SelectPagesDialog::setSelectedPages(const QList<int> &rows)
{
    for (int row = 0; row < m_list->count(); ++row)
        m_list->item(row)->setCheckState(rows.contains(row) ? Qt::Checked : Qt::Unchecked);
}
