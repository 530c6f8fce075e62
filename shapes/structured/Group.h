#pragma once

#include "document/FramedShape.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QPointer>
#include <QString>

#include <memory>

#include "document/Page.h"

/// A titled box into which the learners sort shapes of the page during the
/// page activity. The lesson author picks the shapes that belong in it (its
/// accepted shapes) by dragging from its add slot onto them; the box shows one
/// 200 x 200 slot per accepted shape below a 25 px title band, and one more
/// (the add slot) while the activity is stopped. While the activity runs, a
/// shape's thumbnail dropped on the box fills the next slot: with a green tick
/// for an accepted shape (counted once), with a red cross for any other (the
/// box shakes, counted on every drop).
///
/// Only accepted shapes that are on the group's page take part: one deleted
/// from the page is not counted, does not block completion and is not saved
/// (undoing the deletion brings it back into play). The dropped lists are
/// activity state and never saved. Each slot's thumbnail is rendered once per
/// shape and size and reused while that shape is unchanged.
/// Made empty by the shape factory and filled by load().
class Group : public FramedShape
{
    Q_OBJECT

public:
    explicit Group(QObject *parent = nullptr);
    Group(const Group &other);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    ShapePtr clone(bool deep) override;
    void fixCloneReferences(PagePtr newPage, Page *oldPage, ShapePtr source) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    void resolveReferences(ShapePtr self, Page *page, ArchiveContext *archive) override;
    QString typeName() const override;
    bool isActivityGroup() const override;
    void paintDecorations(QPainter *painter) override;
    /// Also the thumbnails of the accepted shapes, whose slots keep their
    /// size when the box is resized (they may reach past a shrunk box).
    QRectF decoratedRect() const override;
    void paintContent(QPainter *painter) override;
    QRectF itemRect() const override;
    bool tap(QPointF point, ShapePtr self) override;
    bool creatableByTap() const override;
    std::shared_ptr<Tool> interactionTool(QPointF point, ShapePtr self) override;
    void activityStateChanged() override;
    bool isActivityShape() const override;
    void resetActivity() override;
    bool canGoFullScreen() const override;
    bool canArrange() const override;
    int controlButtonCount() const override;

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    /// The shapes that belong in this group, in slot order (also those no
    /// longer on the page).
    const QList<ShapePtr> &acceptedShapes() const { return m_accepted; }
    /// Adds a shape (once): the frame grows 200 to the right.
    void addAcceptedShape(ShapePtr shape);
    /// Removes the accepted shape at `index`: the frame shrinks by 200.
    void removeAcceptedShape(int index);
    ShapePtr acceptedShapeAt(int index) const;
    /// Replaces the accepted shapes without touching the frame (for a page
    /// built by hand).
    void setAcceptedShapes(const QList<ShapePtr> &shapes) { m_accepted = shapes; }
    /// Marks an accepted shape as dropped without counting (once).
    void addCorrectShape(ShapePtr shape);
    /// The accepted shapes that are on the group's page.
    QList<ShapePtr> liveAcceptedShapes() const;
    /// The questions the group adds to the activity: its accepted shapes on
    /// its page.
    int questionCount() const { return liveAcceptedShapes().size(); }

    /// Accepted shapes that were dropped on the group, in drop order.
    const QList<ShapePtr> &correctShapes() const { return m_correct; }
    /// Other shapes dropped on the group, in drop order.
    const QList<ShapePtr> &wrongShapes() const { return m_wrong; }
    /// True when every accepted shape on the page was dropped on the group
    /// (so also for a group without accepted shapes).
    bool isComplete() const;
    /// A shape dropped on the group while the page activity runs: a shape
    /// the group does not take goes to the wrong list (once), counts a wrong
    /// answer and shakes the group on every drop; an accepted one not yet in
    /// the correct list goes there, counts a right answer and checks whether
    /// the activity is complete. Then the group repaints.
    void dropShape(ShapePtr shape);

    /// Opens the in-place edit of the title (fresh: right after creation).
    void startEditing(bool fresh);

    /// Forgets the cached thumbnail of `shape` (it is rendered again when
    /// next painted).
    void refreshThumbnail(const Shape *shape);
    /// Paints the cached thumbnail of `shape` into `target`.
    void paintThumbnail(QPainter *painter, const ShapePtr &shape, const QRectF &target);

    static constexpr double slotSize = 200;
    static constexpr double titleHeight = 25;
    static constexpr double badgeSize = 32;
    /// Slot `index` (the add slot is index acceptedShapes().size()), unrotated.
    QRectF slotRect(int index) const;
    static QRectF badgeRect(const QRectF &slot);

signals:
    /// Return was pressed in the title's editor: the edit ends.
    void enterPressed();

private:
    struct Thumbnail {
        QImage image;
        /// The shape's own number: a later shape at the same address is
        /// another shape.
        quint32 shapeNumber = 0;
        QSize size;
        QSizeF shapeSize;
        double angle = 0;
        qint64 textureKey = 0;
    };

    void paintBox(QPainter *painter);
    void frameChanged();
    bool isActivityRunning() const;
    /// The page that holds the group, null when none is known.
    Page *ownPage() const;
    bool isOnPage(const ShapePtr &shape, Page *page) const;

    QString m_text;
    QList<ShapePtr> m_accepted;
    QList<ShapePtr> m_correct;
    QList<ShapePtr> m_wrong;
    QJsonArray m_pendingAcceptedIndices;
    /// The page the group was read or copied into, for telling which
    /// accepted shapes are still on it.
    QPointer<Page> m_page;
    QHash<const Shape *, Thumbnail> m_thumbnails;
};

/// The pointer tool of a press on a group's slot while the activity is
/// stopped: from the add slot (index -1) it adds the shape it is released
/// over (not a group); from an accepted shape's slot it removes that shape
/// unless it is released over the group itself.
class GroupDragDrop : public Tool
{
    Q_OBJECT

public:
    GroupDragDrop(Group *group, int index, QObject *parent);

    void addPoint(QPointF point, double width) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    QRectF boundingRect() const override;

    int index() const { return m_index; }

private:
    QPointF m_point;
    Group *m_group;
    int m_index;
};
