/*
 * Draws a task card, edits it in a modal dialog, mails the people whose assignment changed, and
 * stores the card as JSON. An accepted edit runs in a fixed order: the old addresses are noted,
 * the dialog is applied, the card is refreshed, and then old and new addresses are compared to
 * choose the recipients. Sending happens on a separate thread whose signals come back to the card
 * and become notifications on its canvas. Attachments live in the capture entries of the base
 * class, and drops, the editor, deep copies and loading all write them there. The assignee list
 * and the list of unreadable ids are parallel by index, so code that changes one has to keep the
 * other in step.
 */
#include "shapes/structured/Task.h"

#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasServices.h"
#include "document/Page.h"
#include "document/ShapeEditCommand.h"
#include "document/ShapeFactory.h"
#include "instruments/GroupConfig.h"
#include "shapes/structured/EmailWorker.h"
#include "shapes/structured/TaskDialog.h"
#include "ui/IconSet.h"
#include "ui/Notification.h"
#include "ui/SvgPainting.h"

#include <QFontMetricsF>

#include <algorithm>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QQuickItem>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

namespace {

// Shared by the title and the description, which differ only in point size.
const QString kTextFont = QStringLiteral("Lato Semibold");
// Vertical distance of e-mail results shown at the same time, px.
constexpr int kResultStep = 40;

QFont cardFont(int points)
{
    QFont font(kTextFont);
    font.setPointSize(points);
    return font;
}

} // namespace

// The text document starts empty like m_description, so the two agree before the first
// setDescription().
Task::Task(QObject *parent)
    : FramedShape(parent)
    , m_title(tr("Task"))
    , m_dueDate(QDate::currentDate())
    , m_textDocument(new QTextDocument)
{
}

// The enable_shared_from_this base is built fresh, so the copy is not tied to the original's owner
// and needs a shared pointer of its own. The text document is also new, because each card deletes
// its own. The drop highlight is not copied and starts off.
Task::Task(const Task &other)
    : FramedShape(other)
    , std::enable_shared_from_this<Task>()
    , m_title(other.m_title)
    , m_description(other.m_description)
    , m_priority(other.m_priority)
    , m_assignees(other.m_assignees)
    , m_unreadIds(other.m_unreadIds)
    , m_dueDate(other.m_dueDate)
    , m_textDocument(new QTextDocument)
{
    // Filled directly, because setDescription() would see an equal m_description and return
    // without touching the new document.
    m_textDocument->setHtml(m_description);
}

Task::~Task()
{
    // The document was created without a parent, so nothing else deletes it.
    delete m_textDocument;
}

QJsonValue Task::unreadId(int index) const
{
    // An empty list answers undefined for every index, so callers need no separate check for the
    // usual case. Only the upper bound is tested; the index must not be negative.
    return index < m_unreadIds.size() ? m_unreadIds.at(index) : QJsonValue(QJsonValue::Undefined);
}

// Carries unreadable ids over to the new list by matching names, each old entry being used at most
// once. With two old id-less members called "Kim" holding 7 and 8, the new list Kim, Lee, Kim
// yields 7, undefined, 8.
void Task::setAssignees(const QVector<GroupMember> &assignees)
{
    QVector<QJsonValue> kept;
    if (!m_unreadIds.isEmpty()) {
        // The editor hands back copies of the members it was given: an
        // id-less one of the same name is the member that was read.
        QVector<bool> taken(m_assignees.size(), false);
        bool any = false;
        for (const GroupMember &member : assignees) {
            QJsonValue value(QJsonValue::Undefined);
            // A member with a real id skips the search and gets undefined, since save() writes its
            // own id.
            for (int i = 0; !member.hasId() && i < m_assignees.size(); ++i) {
                if (taken[i] || unreadId(i).isUndefined() || m_assignees[i].hasId()
                    || m_assignees[i].name != member.name)
                    continue;
                value = m_unreadIds[i];
                taken[i] = true;
                any = true;
                break;
            }
            kept.append(value);
        }
        // Keeps the rule that the list is empty when no unreadable id is left, rather than full of
        // undefined values.
        if (!any)
            kept.clear();
    }
    // Assigned only now, because the matching above reads the old members and their old ids.
    m_assignees = assignees;
    m_unreadIds = kept;
}

void Task::setDescription(const QString &html)
{
    // Avoids parsing the same HTML again; the document already holds it.
    if (html == m_description)
        return;
    m_description = html;
    m_textDocument->setHtml(html);
}

QString Task::descriptionText() const
{
    return m_textDocument->toPlainText();
}

// --- Attachments ---------------------------------------------------------------

void Task::setAttachments(const QVector<Attachment> &attachments)
{
    setCaptureEntries(attachments);
    if (!attachments.isEmpty())
        ensureAdorner(adornerJoinsScene());
    updateAdorner();
}

// Three cases: a card in the scene says yes; one without a page, or with an item that is outside
// the scene, says no; otherwise the card must be found on the page itself.
bool Task::adornerJoinsScene() const
{
    if (isInScene())
        return true;
    Canvas *c = canvas();
    const PagePtr page = c ? c->page() : nullptr;
    if (!page || hasQuickItem())
        return false;
    // Compares addresses among the page's direct shapes, so a card held inside another shape is
    // not found and gives false.
    const QList<ShapePtr> &shapes = page->shapes();
    return std::any_of(shapes.cbegin(), shapes.cend(), [this](const ShapePtr &s) { return s.get() == this; });
}

bool Task::needsOwnItem() const
{
    return !captureEntries().isEmpty();
}

void Task::removeAttachment(const ShapePtr &shape)
{
    if (shape)
        removeCaptureEntryOf(shape.get());
}

// Adds to the entries already here instead of replacing them. A null source changes nothing.
void Task::cloneAttachmentsFrom(Task *source)
{
    if (!source)
        return;
    QVector<Attachment> entries = captureEntries();
    // Each entry is taken by value, so putting the cloned image into it leaves the source's entry
    // pointing at its own shape. An entry without an image is still appended.
    for (Attachment entry : source->captureEntries()) {
        if (entry.image)
            entry.image = entry.image->clone(true);
        entries.append(entry);
    }
    setCaptureEntries(entries);
    if (!entries.isEmpty())
        ensureAdorner(false);
}

// --- Editing and e-mails -------------------------------------------------------

bool Task::edit(bool existing)
{
    // Holds the card alive while the modal dialog runs its own event loop. A card that no shared
    // pointer owns cannot be edited and returns false.
    const std::shared_ptr<Task> self = weak_from_this().lock();
    if (!self)
        return false;
    Canvas *opener = canvas();
    TaskDialog dialog(opener ? opener->services().dialogs() : DialogServices::none());
    dialog.setTask(self);
    if (existing)
        dialog.useEditLabels();
    if (dialog.runModal(&dialog) != QDialog::Accepted)
        return false;
    // Must be read before the dialog is applied; afterwards the old addresses are gone and the
    // removed people could not be worked out.
    const QStringList previous = assigneeEmails();
    // On a page or a board there the edit is one undo step; a card still
    // being made for a board only marks the lesson changed (the board's
    // insert is the step).
    if (ShapeEditCommand::sharedOf(this)) {
        Task *card = this;
        struct Details {
            QString title;
            QString description;
            int priority = 0;
            QVector<GroupMember> assignees;
            QVector<QJsonValue> unreadIds;
            QDate dueDate;
            QVector<Attachment> attachments;
        };
        // Takes a full copy of the editable values, including the unreadable ids, so that
        // restoring does not depend on the state the card has by then.
        auto capture = [card]() -> std::any {
            return Details{card->m_title, card->m_description, card->m_priority, card->m_assignees, card->m_unreadIds, card->m_dueDate,
                           card->attachments()};
        };
        auto restore = [card](const std::any &value, const std::any &) {
            const auto *details = std::any_cast<Details>(&value);
            if (!details)
                return;
            card->setTitle(details->title);
            card->setDescription(details->description);
            card->setPriority(details->priority);
            // Written directly rather than through setAssignees(), which would match names against
            // the current members and could lose ids. Both lists come from the same snapshot, so
            // their indices still agree.
            card->m_assignees = details->assignees;
            card->m_unreadIds = details->unreadIds;
            card->setDueDate(details->dueDate);
            card->setAttachments(details->attachments);
        };
        ShapeEditCommand::record(self, capture, restore, [&dialog, &self] { dialog.applyTo(self); });
    } else {
        dialog.applyTo(self);
        if (Canvas *c = canvas())
            c->setModified(true);
    }
    update(true);
    // Runs after the edit is applied, since the current addresses are read from the card.
    // Restoring a snapshot does not pass through here and so sends no mail.
    if (emailWhenAssigned() || emailWhenUnassigned())
        sendAssignmentEmails(previous);
    return true;
}

QStringList Task::assigneeEmails() const
{
    QStringList emails;
    for (const GroupMember &member : m_assignees) {
        if (!member.emailAddress.isEmpty())
            emails.append(member.emailAddress);
    }
    return emails;
}

// Two set differences in list order. For previous a, b and current b, c, with both settings on,
// assigned is c and unassigned is a. Addresses differing only in case count as different, and a
// new address listed twice in current is returned twice.
Task::Recipients Task::recipients(const QStringList &previous, const QStringList &current,
                                  bool whenAssigned, bool whenUnassigned)
{
    Recipients result;
    if (whenAssigned) {
        for (const QString &address : current) {
            if (!previous.contains(address, Qt::CaseSensitive))
                result.assigned.append(address);
        }
    }
    if (whenUnassigned) {
        for (const QString &address : previous) {
            if (!current.contains(address, Qt::CaseSensitive))
                result.unassigned.append(address);
        }
    }
    return result;
}

// The checks run before a thread is created, so an edit that concerns nobody costs no thread. The
// return value says that sending began, not that any mail arrived.
bool Task::sendAssignmentEmails(const QStringList &previous)
{
    if (!emailSenderConfigured())
        return false;
    const QStringList current = assigneeEmails();
    if (current.isEmpty() && previous.isEmpty())
        return false;
    const Recipients to = recipients(previous, current, emailWhenAssigned(), emailWhenUnassigned());
    if (to.isEmpty())
        return false;

    auto *thread = new QThread;
    // Created without a parent, because moveToThread() refuses an object that has one. It is
    // handed the card's values rather than the card, which stays with the GUI thread.
    auto *worker = new EmailWorker(to.assigned, to.unassigned, m_title, m_priority, descriptionText(), m_dueDate);
    worker->moveToThread(thread);
    // The worker now belongs to the new thread, so its slot runs there and not in the GUI thread.
    connect(thread, &QThread::started, worker, &EmailWorker::sendEmails);
    // The card lives in another thread than the worker, so these calls are queued and the
    // notifications are made in the GUI thread. If the card is destroyed first, Qt drops the
    // connections and the results are not shown.
    connect(worker, &EmailWorker::emailSent, this, &Task::emailSent);
    connect(worker, &EmailWorker::emailError, this, &Task::emailError);
    // Starts the clean-up chain: the worker's finished signal ends the event loop, the thread then
    // reports finished, and both objects are deleted. Without it the thread would keep idling and
    // neither object would be freed.
    connect(worker, &EmailWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    return true;
}

void Task::emailSent(const QString &recipient)
{
    showResult(tr("E-mail to %1 sent successfully").arg(recipient), false);
}

void Task::emailError(const QString &recipient, const QString &reason)
{
    // An empty reason selects the text without the colon. Both values go into one arg() call, so a
    // percent sequence in the recipient is not taken for a placeholder.
    if (reason.isEmpty())
        showResult(tr("Error sending e-mail to %1").arg(recipient), true);
    else
        showResult(tr("Error sending e-mail to %1: %2").arg(recipient, reason), true);
}

// Shows the text for two seconds and, when there is a canvas, shifts it below the results still
// visible. With two others showing, the new one moves down by 2 * 40 = 80 px.
void Task::showResult(const QString &text, bool error)
{
    QWidget *parent = canvas();
    auto *notification = new Notification(text, parent, error);
    notification->showFor(2000);
    if (!parent)
        return;
    // The results of one edit arrive together: each goes below the ones still shown.
    int shown = 0;
    for (Notification *other : parent->findChildren<Notification *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The new notification is itself a child of the canvas and must not count towards its own
        // offset.
        if (other != notification && other->isVisible())
            ++shown;
    }
    notification->move(notification->x(), notification->y() + shown * kResultStep);
}

// --- Creation ------------------------------------------------------------------

void Task::finish(std::shared_ptr<Tool> self)
{
    // Enforces a usable size before the base class finishes the shape. A plain tap of 0 x 0
    // becomes 200 x 250, while a flat drag of 300 x 60 becomes 300 x 120; a height under 20 counts
    // as no height chosen.
    QRectF r = boundingRect();
    if (r.width() < 200)
        r.setWidth(200);
    if (r.height() < 20)
        r.setHeight(250);
    else if (r.height() < 120)
        r.setHeight(120);
    setBoundingRect(r);
    FramedShape::finish(self);
    // Weak, so the pending timer does not keep a discarded card alive. If the tool is not a task,
    // the pointer is empty and no editor opens.
    const std::weak_ptr<Task> card = std::dynamic_pointer_cast<Task>(self);
    // Deferred so that the modal editor opens from the event loop after finish() has returned, not
    // in the middle of creation.
    QTimer::singleShot(1, this, [card] {
        if (const std::shared_ptr<Task> task = card.lock())
            task->edit(false);
    });
    if (Canvas *c = canvas())
        emit c->requestResetTool();
}

bool Task::creatableByTap() const
{
    return true;
}

// --- Painting ------------------------------------------------------------------

void Task::paint(QPainter *painter)
{
    // A card with an item of its own is shown by that item, so painting it here too would draw it
    // twice. An export still needs it painted.
    if (existingQuickItem() && !isExporting())
        return;
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    paintCard(painter);
    painter->restore();
}

void Task::paintContent(QPainter *painter)
{
    // Leaves out the rotation that paint() applies; the caller's painter is used as it is.
    paintCard(painter);
}

void Task::paintCard(QPainter *painter)
{
    const QRectF r = boundingRect();
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform
                            | QPainter::HighQualityAntialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(Qt::darkGray));
    painter->drawRoundedRect(r, 8, 8, Qt::AbsoluteSize);

    const QRectF priorityRect(r.left() + iconInset, r.top() + iconInset, iconSize, iconSize);
    switch (m_priority) {
    case Major:
        drawIcon(painter, taskMajorRedIcon, priorityRect);
        break;
    case Minor:
        drawIcon(painter, taskMinorRedIcon, priorityRect);
        break;
    case Trivial:
        drawIcon(painter, taskTrivialRedIcon, priorityRect);
        break;
    // Takes Blocker and also any number outside the enum, since load() accepts whatever integer is
    // stored.
    default:
        drawIcon(painter, taskBlockerRedIcon, priorityRect);
        break;
    }

    if (!m_assignees.isEmpty()) {
        // Only the first assignee is pictured, so the order of the list decides whose photo
        // appears.
        const QRectF photoRect(r.right() - iconSize - iconInset, r.top() + iconInset, iconSize, iconSize);
        painter->save();
        // Intersecting keeps a clip already set by the caller in force while confining the photo
        // to its square.
        painter->setClipRect(photoRect, Qt::IntersectClip);
        drawPixmapInRect(painter, m_assignees.first().photo(), photoRect, true);
        painter->restore();
    }

    // The side inset of 44 is 7 + 30 + 7, which keeps the title clear of the priority icon on the
    // left and the photo on the right.
    const QRectF text = r.adjusted(textInsetX, textInsetY, -textInsetX, -textInsetY);
    const QFont titleFont = cardFont(14);
    const QFontMetricsF metrics(titleFont);
    const QString title = metrics.elidedText(m_title, Qt::ElideRight, text.width());
    painter->setPen(Qt::white);
    painter->setFont(titleFont);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
    const double h = metrics.height();
    // Draws the description only if room is left under the title. With a title height of 22, the
    // body starts 46 px below the top and the card must be taller than 46.
    if (r.bottom() > r.top() + h + 24) {
        QRectF body = text;
        body.setTop(r.top() + h + 24);
        // Ends the body exactly at the card's bottom edge, because setTop() alone would have kept
        // the inset bottom of the text rectangle.
        body.setHeight(r.height() - h - 24);
        drawElidedText(painter, descriptionText(), body, cardFont(10));
    }

    // Stands in for the thumbnails while the card is outside the scene. It sits 4 px from the
    // right and bottom edges (34 - 30).
    if (!captureEntries().isEmpty() && !isInScene())
        drawIcon(painter, taskAttachmentsGreenIcon, QRectF(r.right() - 34, r.bottom() - 34, iconSize, iconSize));
    painter->restore();
}

void Task::paintDecorations(QPainter *painter)
{
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    // The edit button takes the first slot and the inherited buttons start one slot further right.
    // tap() relies on this order when it treats index 0 as edit.
    QRectF button = controlButtonRect();
    drawIcon(painter, textshapeIcon, button);
    button.translate(controlButtonSize() + controlButtonMargin(), 0);
    paintControlButtons(painter, int(button.left()), int(button.top()));
    painter->restore();
}

void Task::paintFeedback(QPainter *painter)
{
    if (!m_dropHighlight)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::green, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    QRectF rect = boundingRect();
    QQuickItem *item = existingQuickItem();
    QQuickItem *root = sceneRootItem();
    // An item whose parent is not the scene root has coordinates relative to that parent, so the
    // card's own rectangle would put the frame in the wrong place.
    if (item && root && item->parentItem() && item->parentItem() != root) {
        // Inside a board column: the item's own transform up to the scene.
        painter->setTransform(item->itemTransform(root, nullptr), true);
        // The transform already carries the item's position, so only the size of the rectangle is
        // kept.
        rect.moveTopLeft(QPointF(0, 0));
    } else if (angle() != 0) {
        rotatePainter(painter, angle(), rect.center().x(), rect.center().y());
    }
    painter->drawRect(rect);
    painter->restore();
}

void Task::attachedToScene()
{
    // paintCard() leaves out the attachment icon once the card is in the scene, so a picture made
    // earlier is out of date.
    if (!captureEntries().isEmpty())
        update(true);
}

// --- Input ---------------------------------------------------------------------

bool Task::tap(QPointF point, ShapePtr)
{
    const int index = controlButtonAt(point, controlButtonCount());
    if (index == -1)
        return false;
    // Index 0 is the edit button drawn first by paintDecorations(); existing is true because the
    // card is already made.
    if (index == 0) {
        edit(true);
        return true;
    }
    activateControlButton(index);
    return true;
}

int Task::controlButtonCount() const
{
    // One more than the base class, for the edit button. tap() hands this count to the hit test,
    // so it has to match what is painted.
    return FramedShape::controlButtonCount() + 1;
}

QList<QPointF> Task::handlePoints(QRectF rect) const
{
    QList<QPointF> points = FramedShape::handlePoints(rect);
    // The middles of the four sides are appended, which leaves the indices of the inherited points
    // unchanged.
    points << QPointF(rect.left(), rect.center().y()) << QPointF(rect.right(), rect.center().y())
           << QPointF(rect.center().x(), rect.top()) << QPointF(rect.center().x(), rect.bottom());
    return points;
}

// Decides by type name, so renaming one of these types has to be followed here. Cards are not in
// the list and therefore cannot be attached to each other.
bool Task::isAttachable(const Shape &shape)
{
    static const QStringList types = {QStringLiteral("image"), QStringLiteral("pdf"), QStringLiteral("text"),
                                      QStringLiteral("webPageSummary"), QStringLiteral("video")};
    return types.contains(shape.typeName());
}

bool Task::acceptsDrop(ShapePtr dragged)
{
    return dragged && isAttachable(*dragged);
}

void Task::dragEnter(ShapePtr)
{
    // The drag handlers only keep this flag; paintFeedback() turns it into the green frame.
    m_dropHighlight = true;
}

void Task::dragMove(ShapePtr)
{
    m_dropHighlight = true;
}

void Task::dragLeave(ShapePtr)
{
    m_dropHighlight = false;
}

bool Task::drop(ShapePtr dragged)
{
    // Cleared before the checks, so that a refused drop does not leave the frame showing.
    m_dropHighlight = false;
    Canvas *c = canvas();
    if (!c || !dragged)
        return false;
    Attachment entry;
    entry.image = dragged;
    // The thumbnail is made while the shape is still on its page, before it is deselected, removed
    // and parted from its item.
    entry.thumbnail = dragged->toPixmap();
    QVector<Attachment> entries = captureEntries();
    entries.append(entry);
    // From here the entry shares ownership, so the shape survives being removed from the page
    // below.
    setCaptureEntries(entries);
    c->deselectShape(dragged);
    if (PagePtr page = c->page())
        page->removeShape(dragged);
    c->detachQuickItem(dragged.get());
    const bool inScene = adornerJoinsScene();
    ensureAdorner(inScene);
    // Outside the scene the attachment icon is part of the card's own picture, which therefore has
    // to be redrawn.
    if (!inScene)
        update(true);
    c->setModified(true);
    return true;
}

// --- Copies and JSON -----------------------------------------------------------

ShapePtr Task::clone(bool deep)
{
    // Made with make_shared so that the copy's weak_from_this() works and edit() can be used on
    // it. A deep copy then also clones the attached shapes, so the two cards do not share them.
    auto copy = std::make_shared<Task>(*this);
    if (deep)
        copy->cloneAttachmentsFrom(this);
    return copy;
}

QString Task::typeName() const
{
    return QStringLiteral("task");
}

void Task::save(QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::save(json, archive);
    json.insert(QStringLiteral("title"), m_title);
    json.insert(QStringLiteral("description"), m_description);
    json.insert(QStringLiteral("priority"), m_priority);
    // An invalid date is written as an empty string, which load() reads back as an invalid date.
    json.insert(QStringLiteral("dueDate"), m_dueDate.toString(Qt::ISODate));
    QJsonArray assignees;
    // Goes by index because the unreadable ids are parallel to the members. A real id wins, then
    // the value kept from reading; a typed name gets no "assigneeId" at all.
    for (int i = 0; i < m_assignees.size(); ++i) {
        const GroupMember &member = m_assignees[i];
        QJsonObject entry;
        if (member.hasId())
            entry.insert(QStringLiteral("assigneeId"), member.id.toString(QUuid::WithoutBraces));
        else if (!unreadId(i).isUndefined())
            entry.insert(QStringLiteral("assigneeId"), unreadId(i));
        // The name beside the id keeps a member that leaves the class groups readable.
        entry.insert(QStringLiteral("assignee"), member.name);
        assignees.append(entry);
    }
    json.insert(QStringLiteral("assignees"), assignees);
    QJsonArray attachments;
    for (const Attachment &attachment : captureEntries()) {
        QJsonObject entry;
        attachment.write(entry, archive);
        attachments.append(entry);
    }
    json.insert(QStringLiteral("attachments"), attachments);
}

void Task::load(const QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::load(json, archive);
    m_title = json.value(QStringLiteral("title")).toString();
    // Goes through the setter so that the text document follows the stored HTML.
    setDescription(json.value(QStringLiteral("description")).toString());
    // A missing or non-numeric priority becomes 0, which is Blocker. The range is not checked
    // here; paintCard() copes with other numbers.
    m_priority = json.value(QStringLiteral("priority")).toInt(0);
    m_dueDate = QDate::fromString(json.value(QStringLiteral("dueDate")).toString(), Qt::ISODate);
    m_assignees.clear();
    m_unreadIds.clear();
    QVector<QJsonValue> unread;
    bool anyUnread = false;
    for (const QJsonValue &value : json.value(QStringLiteral("assignees")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QStringLiteral("assignee")).toString();
        // One placeholder per entry, and each path below adds exactly one member, so the indices
        // stay in step.
        unread.append(QJsonValue(QJsonValue::Undefined));
        if (entry.contains(QStringLiteral("assigneeId"))) {
            const QJsonValue stored = entry.value(QStringLiteral("assigneeId"));
            const QUuid id(stored.toString());
            // Also reached by a stored value that is not a string: for the number 7, toString()
            // gives an empty text and thus a null id, and 7 itself is kept.
            if (id.isNull()) {
                // No UUID: nobody to look up, but the value is kept as it was
                // read, so that a save does not drop it.
                m_assignees.append(GroupMember::fromName(name));
                unread.last() = stored;
                anyUnread = true;
                continue;
            }
            // For a member that is found, the group's current data is used and the stored name is
            // ignored.
            GroupMember member = findGroupMember(id);
            if (!member.hasId()) {
                // The member left the class groups: keep who it was.
                member = GroupMember::fromName(name);
                // Putting the id back lets a later save write it again and lets the member be
                // found should it return to a group.
                member.id = id;
            }
            m_assignees.append(member);
        } else {
            m_assignees.append(GroupMember::fromName(name));
        }
    }
    // The list is taken over only when it holds something, which keeps "empty" meaning that there
    // are no unreadable ids.
    if (anyUnread)
        m_unreadIds = unread;
    QVector<Attachment> entries;
    for (const QJsonValue &value : json.value(QStringLiteral("attachments")).toArray()) {
        Attachment attachment;
        // An attachment that cannot be read is left out, and the rest of the card still loads.
        if (attachment.read(value.toObject(), archive))
            entries.append(attachment);
    }
    setCaptureEntries(entries);
    if (!entries.isEmpty())
        ensureAdorner(false);
}

bool Task::forceTextureAfterScale() const
{
    return true;
}

namespace {
// The object exists for its constructor, which registers the type during static initialisation.
// The name is the same string that typeName() returns, so change both together.
[[maybe_unused]] const ShapeFactory::Registration taskRegistration(QStringLiteral("task"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Task>(p);
});
} // namespace
