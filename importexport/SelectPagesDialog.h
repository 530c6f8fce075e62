#pragma once

#include "ui/Dialog.h"

#include "document/ShapePtr.h"

#include <QList>

class Canvas;
class Document;
class QCheckBox;
class QListWidget;
class QPushButton;

/// Lets the user tick the pages of a lesson to export: one thumbnail with a
/// check box per page, all ticked at first. Accepted with "Export";
/// selectedPages() then lists the ticked rows in page order. Changes nothing
/// in the document. GUI thread only.
class SelectPagesDialog : public Dialog
{
    Q_OBJECT

public:
    SelectPagesDialog(Document *document, Canvas *canvas, QWidget *parent = nullptr);
    /// The same over `pages` only (rows in list order).
    SelectPagesDialog(Document *document, const QList<PagePtr> &pages, Canvas *canvas, QWidget *parent = nullptr);
    /// For choosing the pages whose sports fields take this page's players:
    /// the button reads "Synchronize" and a "Keep in sync" box shows.
    void setSynchronizeMode();
    bool keepInSync() const;

    QList<int> selectedPages() const;
    /// Ticks exactly the rows in `rows`.
    void setSelectedPages(const QList<int> &rows);

    bool hasTitleBar() override { return true; }

private:
    QListWidget *m_list;
    QCheckBox *m_keepInSync = nullptr;
    QPushButton *m_acceptButton = nullptr;
};
