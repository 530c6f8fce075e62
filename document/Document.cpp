/*
 * Keeps a lesson's pages as a flat list model and its undo history as a list with a position:
 * steps below the position are applied, those from it onwards can be redone. A change enters
 * through execute(), or through push() when it is already in place, and small follow-up changes
 * are attached to the last applied step. The modified flag comes from comparing the current
 * position with a recorded save point. Dragging a page runs through insertRows(), setData() and
 * removeRows(), with the page id as the only link between them.
 */
#include "document/Document.h"
#include "document/LessonJson.h"

#include "document/AddShapeCommand.h"
#include "document/Command.h"
#include "document/Page.h"
#include "document/PageOrderCommand.h"
#include "document/Shape.h"
#include "document/Instrument.h"

#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

double screenDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

void closeInstrument(Instrument *instrument)
{
    if (auto *widget = dynamic_cast<QWidget *>(instrument)) {
        // Connections are cut first so that listeners on the widget's signals are not told of the
        // close.
        QObject::disconnect(widget, nullptr, nullptr, nullptr);
        widget->close();
    }
    delete instrument;
}

} // namespace

Document::Document(QObject *parent)
    : QAbstractListModel(parent)
{
    appendNewPage();
}

Document::~Document()
{
    // Commands may refer to pages and shapes: they go first.
    m_history.clear();
    m_historyPosition = 0;
    m_pendingReorder.reset();
    // The index shares ownership of the pages, so it has to let go before m_pages.clear() can free
    // them.
    m_pageIndex.clear();
    qDeleteAll(m_instruments);
    m_instruments.clear();
    m_pages.clear();
}

PagePtr Document::pageAt(int row) const
{
    return row >= 0 && row < m_pages.size() ? m_pages.at(row) : nullptr;
}

void Document::appendPage(PagePtr page)
{
    insertPage(m_pages.size(), std::move(page));
}

void Document::insertPage(int row, PagePtr page)
{
    if (!page)
        return;
    row = std::clamp(row, 0, int(m_pages.size()));
    beginInsertRows(QModelIndex(), row, row);
    m_pages.insert(row, page);
    m_pageIndex.insert(page->id(), page);
    endInsertRows();
}

void Document::removePage(int row)
{
    if (row < 0 || row >= m_pages.size())
        return;
    const PagePtr page = m_pages.at(row);
    beginRemoveRows(QModelIndex(), row, row);
    m_pages.removeAt(row);
    endRemoveRows();
    m_pageIndex.remove(page->id());
}

// Sends no row signals: the constructor has no views yet, and replacePages() calls it inside a
// model reset.
void Document::appendNewPage()
{
    auto page = std::make_shared<Page>(this);
    m_pages.append(page);
    m_pageIndex.insert(page->id(), page);
}

void Document::setPageOrder(const QVector<PagePtr> &order)
{
    beginResetModel();
    m_pages = order;
    endResetModel();
    emit pagesReordered();
}

void Document::replacePages(const QVector<PagePtr> &pages, int currentPage)
{
    beginResetModel();
    m_pages.clear();
    m_pageIndex.clear();
    for (const PagePtr &page : pages) {
        if (!page)
            continue;
        m_pages.append(page);
        m_pageIndex.insert(page->id(), page);
    }
    // Without a page the clamp below would have an upper bound of -1, under its lower bound.
    if (m_pages.isEmpty())
        appendNewPage();
    m_currentPage = std::clamp(currentPage, 0, int(m_pages.size()) - 1);
    endResetModel();
}

PagePtr Document::pageById(const QUuid &id) const
{
    const auto found = m_pageIndex.constFind(id);
    if (found != m_pageIndex.constEnd())
        return found.value();
    // Pages that insertRows() added have no index entry yet and are found by this scan.
    for (const PagePtr &page : m_pages) {
        if (page->id() == id)
            return page;
    }
    return nullptr;
}

QList<PagePtr> Document::pagesByIds(const QList<QUuid> &ids) const
{
    QList<PagePtr> result;
    for (const QUuid &id : ids) {
        if (PagePtr page = pageById(id))
            result.append(page);
    }
    return result;
}

QList<PagePtr> Document::pagesWithSportsField() const
{
    QList<PagePtr> result;
    for (const PagePtr &page : m_pages) {
        const auto &shapes = page->shapes();
        const bool hasField = std::any_of(shapes.begin(), shapes.end(), [](const ShapePtr &shape) {
            return shape->typeName() == QLatin1String("sportsField");
        });
        if (hasField)
            result.append(page);
    }
    return result;
}

void Document::beginPageReorder()
{
    m_pendingReorder = std::make_shared<PageOrderCommand>(this);
}

void Document::endPageReorder()
{
    // Taken out of the member before push() notifies anyone. The new order is already in place, so
    // the command is pushed and not executed; finish() decides whether there is a step to record.
    const std::shared_ptr<PageOrderCommand> pending = std::move(m_pendingReorder);
    m_pendingReorder.reset();
    if (pending && pending->finish())
        push(pending);
}

DocumentSnapshot Document::snapshot() const
{
    // Receivers finish what would otherwise be saved half done (a shape
    // fading out on its way off the page).
    emit const_cast<Document *>(this)->aboutToSave();
    DocumentSnapshot result;
    result.currentPage = m_currentPage;
    result.background = m_background;
    result.backgroundImage = m_backgroundImage;
    result.keptBackgroundImage = m_keptBackgroundImage;
    // The package records the board the lesson is shown on now, so that a
    // later reader on another screen scales from the right size.
    result.originalBoardSize = m_boardSize.isEmpty() ? m_originalBoardSize : m_boardSize;
    result.instruments = LessonJson::saveInstruments(m_instruments);
    for (const PagePtr &page : m_pages) {
        PagePtr copy = page->clone();
        // Clones leave the instruments behind; their JSON goes with the copy.
        copy->setSavedInstruments(LessonJson::saveInstruments(page->instruments()));
        copy->setId(page->id());
        copy->setBackgroundAligned(page->backgroundAligned());
        copy->setSyncSource(page->isSyncSource(), page->syncTargets());
        // Copies start out parented to the live canvas; the snapshot's shapes
        // belong to nothing, so it can move to another thread.
        for (const ShapePtr &shape : copy->shapes())
            shape->setParent(nullptr);
        result.pages.append(copy);
    }
    return result;
}

void Document::execute(CommandPtr command)
{
    if (!command)
        return;
    command->redo();
    push(std::move(command));
    emit changed();
}

void Document::push(CommandPtr command)
{
    if (!command)
        return;
    // One resize does two jobs: it drops the steps that could be redone and makes room for the new
    // one. With five steps and position 3, the list becomes four long, slot 3 is filled and the
    // position moves to 4.
    m_history.resize(m_historyPosition + 1);
    m_history[m_historyPosition] = std::move(command);
    ++m_historyPosition;
    if (m_history.size() > kMaxHistory) {
        const int excess = m_history.size() - kMaxHistory;
        m_history.remove(0, excess);
        m_historyPosition = std::max(0, m_historyPosition - excess);
        // Counted so that a lesson saved at its start is seen as changed once early steps are gone
        // and position 0 stands for another state.
        m_trimmedCommands += quint64(excess);
    }
    updateModified();
    emit changed();
}

void Document::undo()
{
    const int i = m_historyPosition - 1;
    if (i < 0 || i >= m_history.size())
        return;
    // Keep the command alive while it runs, whatever it does to the history.
    const CommandPtr command = m_history.at(i);
    {
        const QScopedValueRollback<bool> replaying(m_replaying, true);
        // The amendments were made after the step, so they are taken back first here and given
        // back last in redo(). The flag has its old value again before changed() is emitted.
        command->undoAmendments();
        command->undo();
    }
    --m_historyPosition;
    updateModified();
    emit changed();
}

void Document::redo()
{
    if (m_historyPosition >= m_history.size())
        return;
    const CommandPtr command = m_history.at(m_historyPosition);
    {
        const QScopedValueRollback<bool> replaying(m_replaying, true);
        command->redo();
        command->redoAmendments();
    }
    ++m_historyPosition;
    updateModified();
    emit changed();
}

void Document::amendLastStep(const PagePtr &page, const QList<ShapePtr> &before)
{
    if (!page)
        return;
    const int i = m_historyPosition - 1;
    if (i >= 0 && i < m_history.size()) {
        m_history.at(i)->amendOrder(page, before);
        updateModified();
    } else {
        // The file holds the order from before the raise.
        noteChangeOutsideHistory();
    }
}

bool Document::amendLastStepWith(const PagePtr &page, CommandPtr change)
{
    const int i = m_historyPosition - 1;
    if (!page || !change || i < 0 || i >= m_history.size())
        return false;
    m_history.at(i)->amendWith(page, std::move(change));
    updateModified();
    emit changed();
    return true;
}

void Document::addShapeWithLastStep(const PagePtr &page, ShapePtr shape)
{
    if (!page || !shape)
        return;
    auto add = std::make_shared<AddShapeCommand>(std::move(shape), page);
    // Run here because amendWith() takes changes that are already applied. Without a step to join,
    // the shape is still added but the history holds nothing to undo it.
    add->redo();
    const int i = m_historyPosition - 1;
    if (i >= 0 && i < m_history.size())
        m_history.at(i)->amendWith(page, std::move(add));
}

bool Document::canUndo() const
{
    const int i = m_historyPosition - 1;
    return i >= 0 && i < m_history.size();
}

void Document::clearHistory()
{
    // What was applied stays applied: a lesson modified before stays so
    // (its saved step can no longer be reached), an unmodified one stays
    // unmodified at the new start.
    const bool modified = isModified();
    m_history.clear();
    m_historyPosition = 0;
    // An empty pointer with atStart false matches no step, so isModified() stays true until
    // another save point is set.
    if (modified)
        m_saved = SavePoint{{}, false, m_trimmedCommands, m_outsideChanges};
    else
        m_saved = savePoint();
    updateModified();
}

Document::SavePoint Document::savePoint() const
{
    // Describes the current state without changing it. When a point taken together with a snapshot
    // is passed to markSaved() after the writing, edits made in between still count as unsaved.
    SavePoint point;
    point.atStart = m_historyPosition == 0;
    if (!point.atStart) {
        point.lastApplied = m_history.at(m_historyPosition - 1);
        point.lastAppliedRevision = m_history.at(m_historyPosition - 1)->contentRevision();
    }
    point.trimmed = m_trimmedCommands;
    point.outsideChanges = m_outsideChanges;
    return point;
}

void Document::markSaved(const SavePoint &point)
{
    m_saved = point;
    updateModified();
}

void Document::noteChangeOutsideHistory()
{
    ++m_outsideChanges;
    updateModified();
}

bool Document::isModified() const
{
    // These changes have no step that could be undone, so no position in the history leads back to
    // the saved state.
    if (m_outsideChanges != m_saved.outsideChanges)
        return true;
    if (m_saved.atStart)
        return m_historyPosition != 0 || m_trimmedCommands != m_saved.trimmed;
    const CommandPtr saved = m_saved.lastApplied.lock();
    // A saved step dropped from the history can never be reached again,
    // nor one that took on a change after the save (a stroke joining the
    // one it was saved with).
    return !saved || m_historyPosition == 0 || m_history.at(m_historyPosition - 1) != saved
           || saved->contentRevision() != m_saved.lastAppliedRevision;
}

void Document::updateModified()
{
    const bool modified = isModified();
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

CommandPtr Document::lastCommand() const
{
    // This is the end of the list: after an undo it is a step waiting to be redone, not the last
    // one applied.
    return m_history.isEmpty() ? nullptr : m_history.last();
}

void Document::removeAddShapeCommands(ShapePtr shape)
{
    for (int i = m_history.size() - 1; i >= 0; --i) {
        const auto *add = dynamic_cast<const AddShapeCommand *>(m_history.at(i).get());
        if (!add || add->shape() != shape)
            continue;
        const CommandPtr command = m_history.takeAt(i);
        if (i < m_historyPosition) {
            // Later steps move down a place: removing index 1 at position 4 gives position 3,
            // still just before the same next step. A step at or beyond the position is already
            // undone together with its amendments, so it needs neither correction.
            --m_historyPosition;
            // What the page took on in answer to the add (a start button
            // for a card) leaves with it: no step would take it away again.
            command->takeBackAmendedChanges();
        }
        updateModified();
        emit changed();
        return;
    }
}

void Document::setUpPdfWriter(QPdfWriter &writer, QSize size)
{
    const double dpi = screenDpi();
    // A point is 1/72 inch: at 96 dpi a size of 1280 by 720 becomes 960 by 540 points. With the
    // resolution below set to the same dpi, one painter unit is one screen unit and the page fills
    // the sheet without scaling.
    const QSize points(static_cast<int>(std::trunc(size.width() * (72 / dpi))),
                       static_cast<int>(std::trunc(size.height() * (72 / dpi))));
    writer.setPageSize(QPageSize(points, QStringLiteral("custom"), QPageSize::FuzzyMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(static_cast<int>(dpi));
}

bool Document::exportPdf(const QString &path, QSize size, const QList<int> &rows)
{
    if (rows.isEmpty() || size.isEmpty())
        return false;
    // The rows are checked before the writer exists, so a bad row leaves a file already at the
    // path untouched.
    for (int row : rows) {
        if (row < 0 || row >= m_pages.size())
            return false;
    }
    bool ok = false;
    {
        // The block ends the writer's life, and its hold on the file, before a failed export is
        // removed.
        QPdfWriter writer(path);
        setUpPdfWriter(writer, size);
        QPainter painter;
        if (painter.begin(&writer)) {
            ok = true;
            for (int i = 0; i < rows.size() && ok; ++i) {
                m_pages.at(rows.at(i))->paintInto(&painter, QRect(QPoint(0, 0), size));
                if (i + 1 < rows.size())
                    ok = writer.newPage();
            }
            // end() stands first so that it runs even when a new page failed; the other order
            // would skip it.
            ok = painter.end() && ok;
        }
    }
    if (!ok)
        QFile::remove(path);
    return ok;
}

int Document::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_pages.size();
}

QVariant Document::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_pages.size())
        return QVariant();
    const PagePtr &page = m_pages.at(index.row());
    if (role == Qt::DecorationRole) {
        QPixmap pixmap(thumbnailSize());
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        page->renderThumbnail(&painter, m_boardSize, QRect(QPoint(0, 0), thumbnailSize()));
        painter.end();
        return pixmap;
    }
    if (role == Qt::UserRole) {
        // insertRows() does not index its pages. Entering a page when its id is handed out lets
        // setData() find it again on the drop.
        if (!m_pageIndex.contains(page->id()))
            m_pageIndex.insert(page->id(), page);
        return QVariant::fromValue(page->id());
    }
    return QVariant();
}

bool Document::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_pages.size())
        return false;
    // Thumbnails are drawn and not stored, yet they have to be accepted: the drag data carries
    // them too, and the base setItemData() stops at the first role refused, before it reaches the
    // id.
    if (role == Qt::DecorationRole)
        return true;
    if (role != Qt::UserRole || !value.canConvert<QUuid>())
        return false;
    const auto found = m_pageIndex.constFind(value.value<QUuid>());
    if (found == m_pageIndex.constEnd())
        return false;
    // The dropped page replaces the blank one from insertRows(). It is listed twice until
    // removeRows() takes out the row it was dragged from.
    m_pages[index.row()] = found.value();
    m_dropPending = true;
    emit dataChanged(index, index);
    return true;
}

QMap<int, QVariant> Document::itemData(const QModelIndex &index) const
{
    // The base collects only roles below Qt::UserRole, so the page id has to be added for the drag
    // data to carry it.
    QMap<int, QVariant> roles = QAbstractListModel::itemData(index);
    roles.insert(Qt::UserRole, data(index, Qt::UserRole));
    return roles;
}

bool Document::insertRows(int row, int count, const QModelIndex &parent)
{
    if (count <= 0 || row < 0 || row > rowCount() || parent.isValid())
        return false;
    beginInsertRows(parent, row, row + count - 1);
    for (int i = 0; i < count; ++i)
        m_pages.insert(row + i, std::make_shared<Page>(this));
    endInsertRows();
    return true;
}

bool Document::removeRows(int row, int count, const QModelIndex &parent)
{
    if (count <= 0 || row < 0 || row + count > rowCount() || parent.isValid())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    // The index entries stay, because after a drop the removed page lives on in its new row.
    m_pages.remove(row, count);
    endRemoveRows();
    m_dropPending = false;
    emit pagesReordered();
    return true;
}

bool Document::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                        const QModelIndex &destinationParent, int destinationChild)
{
    if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0
        || sourceRow + count > m_pages.size() || destinationChild < 0 || destinationChild > m_pages.size())
        return false;
    // Refuses a target inside the block or at either of its edges, where nothing would move.
    if (!beginMoveRows(sourceParent, sourceRow, sourceRow + count - 1, destinationParent, destinationChild))
        return false;
    const QVector<PagePtr> block = m_pages.mid(sourceRow, count);
    m_pages.remove(sourceRow, count);
    // The destination counts rows from before the removal. Moving two rows from 1 to 5 in A B C D
    // E leaves A D E, so they go in at 5 - 2 = 3 and give A D E B C.
    const int insertAt = destinationChild > sourceRow ? destinationChild - count : destinationChild;
    for (int i = 0; i < count; ++i)
        m_pages.insert(insertAt + i, block.at(i));
    endMoveRows();
    // The shown page keeps its place on the canvas but has a new index.
    emit pagesReordered();
    return true;
}

Qt::DropActions Document::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions Document::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::ItemFlags Document::flags(const QModelIndex &index) const
{
    // Pages are dropped between pages, never onto one. The space between and
    // after the rows only takes drops (item views and the model tester expect
    // nothing else of the root).
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
}

void Document::closeInstruments()
{
    for (const PagePtr &page : qAsConst(m_pages)) {
        // The page's list is emptied before the first close, so that code run by the closing finds
        // no instrument that is about to be deleted.
        const QList<Instrument *> list = page->instruments();
        page->instruments().clear();
        for (Instrument *instrument : list)
            closeInstrument(instrument);
    }
    const QList<Instrument *> own = m_instruments;
    m_instruments.clear();
    for (Instrument *instrument : own)
        closeInstrument(instrument);
}
