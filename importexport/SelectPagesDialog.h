#pragma once

#include "ui/Dialog.h"

#include <QList>

class Canvas;
class Document;
class QListWidget;

/// Lets the user tick the pages of a lesson to export: one thumbnail with a
/// check box per page, all ticked at first. Accepted with "Export";
/// selectedPages() then lists the ticked rows in page order. Changes nothing
/// in the document. GUI thread only.
class SelectPagesDialog : public Dialog
{
    Q_OBJECT

public:
    SelectPagesDialog(Document *document, Canvas *canvas, QWidget *parent = nullptr);

    QList<int> selectedPages() const;
    /// Ticks exactly the rows in `rows`.
    void setSelectedPages(const QList<int> &rows);

    bool hasTitleBar() override { return true; }

private:
    QListWidget *m_list;
};
