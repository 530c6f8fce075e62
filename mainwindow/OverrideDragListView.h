#pragma once

#include <QListView>

class QDrag;

/// The page list of the page bar. Over the lesson's Document, a drag of the
/// selected page shows no drag image, is a move only, and brackets the whole
/// drag in Document::beginPageReorder()/endPageReorder(), so that a reorder is
/// one undo step. A drop within the list moves the page through the
/// Document's moveRows; only when a drop inserted a copy of the page (the
/// page list grew) is the dragged page's old row removed afterwards. Over any
/// other model it drags like a plain QListView.
/// GUI thread only.
class OverrideDragListView : public QListView
{
    Q_OBJECT

public:
    explicit OverrideDragListView(QWidget *parent = nullptr);

protected:
    void startDrag(Qt::DropActions supportedActions) override;

    /// Runs the prepared drag and returns its result. Tests replace it to
    /// stand in for the window system's drag loop.
    virtual Qt::DropAction execDrag(QDrag *drag);
};
