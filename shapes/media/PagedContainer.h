#pragma once

#include "document/Container.h"

#include <QList>
#include <QMap>

/// A container whose children belong to pages: every child is filed under
/// the page that was current when it was added, and only the current page's
/// children are shown and painted. The page filing survives saving
/// ("pages"), cloning and undo. The base of the PDF document shape, which
/// changes the current page and then calls updateChildVisibility().
///
/// Invariant: every shape filed under a page is also in children(), under
/// exactly one page. GUI thread only.
class PagedContainer : public Container
{
    Q_OBJECT

public:
    explicit PagedContainer(QObject *parent = nullptr);
    /// Copies the current page; the page filing starts empty (the children
    /// are copied afterwards by copyChildren()).
    PagedContainer(const PagedContainer &other);
    ~PagedContainer() override;

    void paint(QPainter *painter) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    void attachQuickItem() override;
    void clearAnnotations() override;

    void addChild(ShapePtr child, bool show) override;
    void removeChild(ShapePtr child) override;
    std::shared_ptr<Children> captureChildren() const override;
    void restoreChildren(std::shared_ptr<Children> snapshot) override;
    /// Takes the current page's children out of the child list; the other
    /// pages keep theirs. Quick items are not touched.
    void clearChildren() override;
    /// From another paged container: clones every page's children (deep)
    /// under the same page numbers; from any other container as Container.
    void copyChildren(const Container &source) override;
    /// The pieces go under the page that held `child` (shown only when that
    /// page is current), so the filing never names a missing child.
    void replaceChild(ShapePtr child, const QList<ShapePtr> &pieces) override;
    /// The current page's children, then children that no page lists.
    QList<ShapePtr> shownChildren() const override;
    /// As Container's, on the shown children only; pieces and copies keep
    /// their pages.
    std::optional<QList<ShapePtr>> erase(QVector<QPointF> path, double width) override;

    int currentPage() const { return m_currentPage; }
    /// The children filed under each page number.
    const QMap<int, QList<ShapePtr>> &pages() const { return m_pages; }
    /// The children of page `page` (empty when it has none).
    QList<ShapePtr> pageChildren(int page) const { return m_pages.value(page); }

    /// Attaches the current page's children to the scene and detaches every
    /// other page's; children no page lists stay as they are.
    void updateChildVisibility();

protected:
    void setCurrentPageValue(int page) { m_currentPage = page; }
    void appendErasedPiece(const ShapePtr &original, ShapePtr piece) override;
    /// The page `child` is filed under, or -1.
    int pageOf(const ShapePtr &child) const;

private:
    int m_currentPage = 0;
    const Container *m_erasedSource = nullptr;
    QMap<int, QList<ShapePtr>> m_pages;
};
