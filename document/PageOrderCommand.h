#pragma once

#include "document/Command.h"

#include <QVector>

class Document;

/// A reorder of a lesson's pages by dragging in the page strip (recorded:
/// made when the drag starts, finished when it ends).
class PageOrderCommand : public Command
{
public:
    /// Records the document's current page order.
    explicit PageOrderCommand(Document *document);

    /// Records the order now; true when it differs from the recorded one.
    bool finish();

    void redo() override;
    void undo() override;

private:
    QVector<PagePtr> m_oldOrder;
    QVector<PagePtr> m_newOrder;
    Document *m_document = nullptr;
};
