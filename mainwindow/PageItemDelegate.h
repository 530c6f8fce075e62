#pragma once

#include "document/ShapePtr.h"

#include <QRect>
#include <QStyledItemDelegate>

class QSvgRenderer;

/// The item delegate of the page bar's thumbnail list. Each row is painted as
/// a standard item (the Document's Qt::DecorationRole thumbnail), then two
/// white 32 x 32 buttons at the row's top-right corner: remove at the top,
/// duplicate below it. A left-button press on a button emits removePage or
/// duplicatePage with the row's page and is consumed; any other input goes to
/// the standard delegate (selection, dragging).
///
/// The model must be the lesson's Document; with any other model the buttons
/// are painted but do nothing. Rectangles are the view's viewport pixels.
/// The icon renderers are children of the delegate. GUI thread only.
class PageItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit PageItemDelegate(QObject *parent);

    /// Side of the square buttons, pixels.
    static constexpr int buttonSize = 32;
    /// The remove button of a row whose rectangle is `itemRect`.
    static QRect removeButtonRect(const QRect &itemRect);
    /// The duplicate button, just below the remove button.
    static QRect duplicateButtonRect(const QRect &itemRect);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    /// The remove button of this page's thumbnail was pressed.
    void removePage(PagePtr page);
    /// The duplicate button of this page's thumbnail was pressed.
    void duplicatePage(PagePtr page);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QSvgRenderer *m_removeIcon = nullptr;
    QSvgRenderer *m_duplicateIcon = nullptr;
};
