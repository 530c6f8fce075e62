/*
 * Sorts a container's children by page on top of the flat child list that Container keeps. The map
 * m_pages leads from a page number to the shapes filed there, and adding, removing, replacing or
 * restoring children changes the list and the map together. Saving writes the filing as positions
 * in the flat list, and undo carries it inside the children snapshot. Erasing builds a copy of the
 * container and files the pieces by asking the erased one where their original was. A new page
 * number alone changes nothing in the scene: updateChildVisibility() has to follow it.
 */
#include "shapes/media/PagedContainer.h"

#include <QJsonArray>
#include <QJsonObject>

PagedContainer::PagedContainer(QObject *parent)
    : Container(parent)
{
}

PagedContainer::PagedContainer(const PagedContainer &other)
    : Container(other)
    , m_currentPage(other.m_currentPage)
{
}

PagedContainer::~PagedContainer()
{
    m_pages.clear();
}

void PagedContainer::paint(QPainter *)
{
    // The content is the subclass's; the current page's children are painted
    // by whoever paints the container (shownChildren()).
}

QList<ShapePtr> PagedContainer::shownChildren() const
{
    // value() gives a copy, empty for a page without an entry, so the appending below leaves
    // m_pages as it is.
    QList<ShapePtr> shown = m_pages.value(m_currentPage);
    for (const ShapePtr &child : children()) {
        if (pageOf(child) < 0)
            shown.append(child);
    }
    return shown;
}

int PagedContainer::pageOf(const ShapePtr &child) const
{
    // Searches page by page, so the cost grows with the number of filed shapes on all pages.
    for (auto it = m_pages.constBegin(); it != m_pages.constEnd(); ++it) {
        if (it.value().contains(child))
            return it.key();
    }
    return -1;
}

void PagedContainer::replaceChild(ShapePtr child, const QList<ShapePtr> &pieces)
{
    if (!children().contains(child))
        return;
    // Read before removeChild(), which takes the child out of m_pages; afterwards the answer would
    // be -1.
    const int page = pageOf(child);
    removeChild(child);
    for (const ShapePtr &piece : pieces) {
        if (!piece)
            continue;
        // addChild() files under the current page and shows the piece. That suits a child of the
        // current page, and the pieces of an unfiled child become filed there too. Pieces for a
        // hidden page are filed by hand below, without being shown.
        if (page < 0 || page == m_currentPage) {
            addChild(piece, true);
            continue;
        }
        appendChildQuietly(piece);
        m_pages[page].append(piece);
    }
    update(true);
}

void PagedContainer::appendErasedPiece(const ShapePtr &original, ShapePtr piece)
{
    if (!piece)
        return;
    appendChildQuietly(piece);
    // The copy files it where the erased container filed the original.
    const auto *source = dynamic_cast<const PagedContainer *>(m_erasedSource);
    // An original filed under page 3 puts its pieces under page 3 of the copy, even while page 0
    // is current. Without an erased source, or for an unfiled original, the current page takes
    // them.
    const int page = source ? source->pageOf(original) : m_currentPage;
    m_pages[page < 0 ? m_currentPage : page].append(piece);
}

std::optional<QList<ShapePtr>> PagedContainer::erase(QVector<QPointF> path, double width)
{
    // Only the annotations shown can be erased; the copy keeps the others.
    std::vector<std::optional<QList<ShapePtr>>> results;
    const QList<ShapePtr> all = children();
    const QList<ShapePtr> shown = shownChildren();
    bool hit = false;
    for (const ShapePtr &child : all) {
        // The results run parallel to `all`. No value means the child was not hit; an empty list
        // means it was hit and nothing is left, so no piece of it reaches the copy.
        results.push_back(child && shown.contains(child) ? child->erase(path, width) : std::nullopt);
        hit = hit || results.back().has_value();
    }
    if (!hit)
        return std::nullopt;
    auto copy = std::dynamic_pointer_cast<PagedContainer>(clone(false));
    if (!copy)
        return std::nullopt;
    // Set for the loop alone and cleared after it, so that the copy does not keep a bare pointer
    // to a container that may go before it.
    copy->m_erasedSource = this;
    for (int i = 0; i < all.size(); ++i) {
        if (!all.at(i))
            continue;
        if (results[size_t(i)]) {
            for (const ShapePtr &piece : *results[size_t(i)])
                copy->appendErasedPiece(all.at(i), piece);
        } else {
            copy->appendErasedPiece(all.at(i), all.at(i)->clone(true));
        }
    }
    copy->m_erasedSource = nullptr;
    return QList<ShapePtr>{copy};
}

void PagedContainer::save(QJsonObject &json, ArchiveContext *archive)
{
    Container::save(json, archive);
    const QList<ShapePtr> &all = children();
    QJsonArray pages;
    for (auto it = m_pages.constBegin(); it != m_pages.constEnd(); ++it) {
        QJsonArray indexes;
        for (const ShapePtr &child : it.value()) {
            // With children A, B, C and B filed under page 2, this writes index 2 with children
            // [1]. load() therefore needs the base class to bring the children back in the same
            // order.
            const int index = all.indexOf(child);
            if (index >= 0)
                indexes.append(index);
        }
        QJsonObject page;
        page.insert(QStringLiteral("index"), it.key());
        page.insert(QStringLiteral("children"), indexes);
        pages.append(page);
    }
    json.insert(QStringLiteral("pages"), pages);
}

void PagedContainer::load(const QJsonObject &json, ArchiveContext *archive)
{
    // The children must exist first: the page lists below are positions in that list.
    Container::load(json, archive);
    const QJsonValue value = json.value(QStringLiteral("pages"));
    if (!value.isArray())
        return;
    const QList<ShapePtr> &all = children();
    const QJsonArray pages = value.toArray();
    for (const QJsonValue &entry : pages) {
        const QJsonObject page = entry.toObject();
        const int number = page.value(QStringLiteral("index")).toInt(0);
        QList<ShapePtr> &filed = m_pages[number];
        const QJsonArray indexes = page.value(QStringLiteral("children")).toArray();
        for (const QJsonValue &n : indexes) {
            const int index = n.toInt(-1);
            // toInt(-1) also gives -1 for text or a fraction such as 1.5, so these are skipped
            // like a position out of range.
            if (index < 0 || index >= all.size() || !n.isDouble()) {
                qWarning("Paged container: page %d names child %s of %d; skipped", number,
                         qPrintable(QString::number(n.toDouble())), int(all.size()));
                continue;
            }
            const ShapePtr &child = all.at(index);
            // A child is filed under one page only.
            bool filedElsewhere = false;
            for (auto it = m_pages.cbegin(); it != m_pages.cend() && !filedElsewhere; ++it)
                filedElsewhere = it.value().contains(child);
            if (filedElsewhere) {
                qWarning("Paged container: child %d is filed twice; kept under its first page", index);
                continue;
            }
            filed.append(child);
        }
    }
}

void PagedContainer::attachQuickItem()
{
    Container::attachQuickItem();
    // Comes after the base's attaching, so that children of the other pages end up detached
    // whatever was attached before.
    updateChildVisibility();
}

void PagedContainer::clearAnnotations()
{
    m_pages.clear();
    Container::clearAnnotations();
}

void PagedContainer::addChild(ShapePtr child, bool show)
{
    if (!child)
        return;
    Container::addChild(child, show);
    m_pages[m_currentPage].append(child);
}

void PagedContainer::removeChild(ShapePtr child)
{
    Container::removeChild(child);
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
        // A child is under one page at most, so the search can end here. A page that has become
        // empty keeps its entry.
        if (it.value().removeAll(child) > 0)
            break;
    }
}

std::shared_ptr<Container::Children> PagedContainer::captureChildren() const
{
    auto snapshot = Container::captureChildren();
    // QMap shares its data until one side changes, so this is cheap and later filing does not
    // reach the snapshot.
    snapshot->pages = m_pages;
    return snapshot;
}

void PagedContainer::restoreChildren(std::shared_ptr<Children> snapshot)
{
    // Detach what the snapshot no longer holds (children added since).
    const QList<ShapePtr> before = children();
    // The base version is named on purpose: this class's own override would take out the current
    // page's children alone.
    Container::clearChildren();
    m_pages.clear();
    if (snapshot) {
        for (const ShapePtr &child : snapshot->shapes)
            Container::appendChildQuietly(child);
        m_pages = snapshot->pages;
    }
    for (const ShapePtr &child : before) {
        if (child && !children().contains(child))
            child->detachQuickItem();
    }
    updateChildVisibility();
    update(true);
}

void PagedContainer::clearChildren()
{
    const auto it = m_pages.find(m_currentPage);
    if (it == m_pages.end())
        return;
    // Copied before the erase, which ends the life of the entry the iterator points to.
    const QList<ShapePtr> filed = it.value();
    m_pages.erase(it);
    for (const ShapePtr &child : filed)
        Container::takeChildQuietly(child);
    update(true);
}

void PagedContainer::copyChildren(const Container &source)
{
    const auto *paged = dynamic_cast<const PagedContainer *>(&source);
    if (!paged) {
        Container::copyChildren(source);
        return;
    }
    // Walking a copy of the map keeps the loop sound even if the source is this container, since
    // m_pages grows inside it.
    const QMap<int, QList<ShapePtr>> pages = paged->m_pages;
    for (auto it = pages.constBegin(); it != pages.constEnd(); ++it) {
        QList<ShapePtr> &filed = m_pages[it.key()];
        for (const ShapePtr &child : it.value()) {
            if (!child)
                continue;
            ShapePtr copy = child->clone(true);
            filed.append(copy);
            Container::appendChildQuietly(copy);
        }
    }
}

void PagedContainer::updateChildVisibility()
{
    for (auto it = m_pages.constBegin(); it != m_pages.constEnd(); ++it) {
        const bool shown = it.key() == m_currentPage;
        for (const ShapePtr &child : it.value()) {
            if (!child)
                continue;
            if (shown)
                attachChild(child);
            else
                child->detachQuickItem();
        }
    }
}
