#pragma once

#include "ui/Dialog.h"

#include "document/ShapePtr.h"

#include <QList>
#include <QSize>
#include <QTimer>
#include <QVector>

class Canvas;
class Document;
class QModelIndex;
class QStandardItemModel;

namespace Ui {
class SelectPagesDialog;
}

/// Lets the user pick pages of the open lesson by ticking their thumbnails:
/// for the PDF export (every page offered, the board's current page ticked,
/// button "Export") or for synchronising sports players (the other pages with
/// a sports field, none ticked, button "Synchronize" and a "Keep in sync"
/// box). Each item reads the page's number in the document. A tap on an item
/// toggles it; "Select all" ticks every item. The dialog only collects the
/// choice and changes nothing in the document.
///
/// The items are there at once; their 160 x 120 pictures are painted on the
/// GUI thread a few per event-loop turn, the rows in view first, with a plain
/// placeholder until then, so that a long lesson opens the dialog without a
/// stall. A top-level window; `parent` is the window it is centred on.
/// GUI thread only.
class SelectPagesDialog : public Dialog
{
    Q_OBJECT

public:
    /// Size of the page pictures.
    static constexpr QSize thumbnailSize() { return QSize(160, 120); }

    /// Offers every page of `document`, in order.
    SelectPagesDialog(Document *document, Canvas *canvas, QWidget *parent = nullptr);
    /// Offers `pages` in the given order; `document` numbers them, `canvas`
    /// says which page is current and how large the area a picture shows is.
    SelectPagesDialog(Document *document, const QList<PagePtr> &pages, Canvas *canvas, QWidget *parent = nullptr);
    ~SelectPagesDialog() override;

    /// For choosing the pages whose sports fields take this page's players:
    /// the button reads "Synchronize" and the "Keep in sync" box shows.
    void setSynchronizeMode();
    bool keepInSync() const;

    /// The ticked rows, ascending; for the first constructor document page
    /// indices, for the second indices into the pages passed in.
    QList<int> selectedPages() const;
    /// Ticks exactly the rows in `rows`.
    void setSelectedPages(const QList<int> &rows);

    /// Page pictures not painted yet.
    int pendingThumbnails() const { return m_pending; }

public slots:
    /// Ticks every item.
    void selectAll();
    /// Toggles the item at `index`: unchecked becomes checked, checked or
    /// partly checked becomes unchecked. An invalid index does nothing.
    void pageClicked(const QModelIndex &index);

signals:
    /// Every page picture is painted.
    void thumbnailsFinished();

private:
    void paintSomeThumbnails();
    int nextThumbnailRow() const;
    void paintThumbnail(int row);

    Ui::SelectPagesDialog *ui;
    QStandardItemModel *m_model;
    QVector<PagePtr> m_pages;
    /// The area of the board a picture shows.
    QSize m_boardSize;
    QVector<bool> m_painted;
    int m_pending = 0;
    QTimer m_thumbnailTimer;
};
