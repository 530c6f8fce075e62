#pragma once

#include "document/FramedShape.h"
#include "instruments/GroupMember.h"

#include <QDate>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QTextDocument;

/// A task card: a title, a rich-text description, a priority, a due date,
/// the people it is assigned to and attached material.
///
/// The attachments are the frame's capture stack (Attachment records): a
/// card saves them under "attachments", fills them by drops and through the
/// editor, and shows them beside its top-right corner; a thumbnail dragged off
/// the card puts its shape back on the page.
///
/// Tapping the edit button opens the task editor (TaskDialog); when it is
/// accepted and the assignees changed, the people added and removed are
/// e-mailed from a worker thread of their own (EmailWorker), whose results
/// come back as notifications on the card's canvas.
///
/// Always held by a shared pointer (the shape factory, clone() and the
/// creation tool make it so); edit() needs it. GUI thread only.
class Task : public FramedShape, public std::enable_shared_from_this<Task>
{
    Q_OBJECT

public:
    /// Priority indices.
    enum Priority { Blocker = 0, Major = 1, Minor = 2, Trivial = 3 };

    /// Layout of the card, canvas pixels.
    static constexpr double textInsetX = 44;
    static constexpr double iconSize = 30;
    static constexpr double iconInset = 7;
    static constexpr double textInsetY = 12;

    /// A new card: title "Task", empty description, priority Blocker, due today.
    explicit Task(QObject *parent = nullptr);
    /// Copies frame, texts, priority, assignees and due date; no attachments.
    Task(const Task &other);
    ~Task() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    /// The description as rich-text HTML.
    QString description() const { return m_description; }
    /// Takes the HTML; the text document is refilled only when it differs.
    void setDescription(const QString &html);
    /// The description as plain text (what the card paints and e-mails carry).
    QString descriptionText() const;
    int priority() const { return m_priority; }
    void setPriority(int priority) { m_priority = priority; }
    /// In the order they were added; a member without id is a typed name.
    QVector<GroupMember> assignees() const { return m_assignees; }
    /// An id-less assignee that was read with an "assigneeId" naming no
    /// member (not a UUID) keeps that value while a member of its name stays.
    void setAssignees(const QVector<GroupMember> &assignees);
    QDate dueDate() const { return m_dueDate; }
    void setDueDate(const QDate &date) { m_dueDate = date; }
    bool isDropHighlighted() const { return m_dropHighlight; }

    /// The capture stack.
    const QVector<Attachment> &attachments() const { return captureEntries(); }
    /// Replaces the attachments; a non-empty list gets its adorner.
    void setAttachments(const QVector<Attachment> &attachments);
    /// Removes the first attachment holding this very shape; nothing when none.
    void removeAttachment(const ShapePtr &shape);
    /// Appends deep copies of the source's attachments.
    virtual void cloneAttachmentsFrom(Task *source);

    /// Opens the editor on this card and applies it when accepted: true then.
    /// `existing`: the card's own edit button was tapped ("Edit" / "Close").
    /// Not recorded in the undo history.
    bool edit(bool existing);

    /// The assignees' e-mail addresses, empty ones skipped, in order.
    QStringList assigneeEmails() const;

    /// Who gets which e-mail after an edit.
    struct Recipients {
        QStringList assigned;
        QStringList unassigned;
        bool isEmpty() const { return assigned.isEmpty() && unassigned.isEmpty(); }
    };
    /// Added addresses (in current's order) and removed ones (in previous's
    /// order), compared exactly; each list only when its setting is on.
    static Recipients recipients(const QStringList &previous, const QStringList &current,
                                 bool whenAssigned, bool whenUnassigned);

    /// Mails the assignees added and removed since `previous` (the addresses
    /// before the edit) on a thread of their own. True when a thread started;
    /// false when the sender is not configured or nobody is to be mailed.
    bool sendAssignmentEmails(const QStringList &previous);

    /// Paints the card into its bounding rectangle, unrotated.
    void paintCard(QPainter *painter);

    // Shape
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    void paintFeedback(QPainter *painter) override;
    ShapePtr clone(bool deep) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    QString typeName() const override;
    void paintDecorations(QPainter *painter) override;
    void paintContent(QPainter *painter) override;
    void attachedToScene() override;
    bool tap(QPointF point, ShapePtr self) override;
    bool creatableByTap() const override;
    bool acceptsDrop(ShapePtr dragged) override;
    void dragEnter(ShapePtr dragged) override;
    void dragMove(ShapePtr dragged) override;
    bool drop(ShapePtr dragged) override;
    void dragLeave(ShapePtr dragged) override;
    QList<QPointF> handlePoints(QRectF rect) const override;
    int controlButtonCount() const override;
    bool forceTextureAfterScale() const override;
    /// A card with attachments shows through an item of its own, whose
    /// adorner draws the cascade of thumbnails.
    bool needsOwnItem() const override;

    /// The shape types a card takes as attachments when dropped on it.
    static bool isAttachable(const Shape &shape);

public slots:
    void emailSent(const QString &recipient);
    /// reason (may be empty): why it failed, already masked by the worker.
    void emailError(const QString &recipient, const QString &reason = QString());

private:
    void showResult(const QString &text, bool error);
    /// Whether the stack's adorner goes into the scene now: the card's item is
    /// there, or the card lies on the page its canvas shows (not in a board).
    bool adornerJoinsScene() const;

    QString m_title;
    QString m_description;
    int m_priority = Blocker;
    QVector<GroupMember> m_assignees;
    /// Per assignee: the "assigneeId" value as read when it named no UUID
    /// (saved back unchanged), else undefined; empty when there is none.
    QVector<QJsonValue> m_unreadIds;
    QJsonValue unreadId(int index) const;
    QDate m_dueDate;
    QTextDocument *m_textDocument = nullptr;
    bool m_dropHighlight = false;
};
