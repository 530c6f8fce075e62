/*
 * Shows a marker whose label is edited in place and keeps its state in the matching activity.
 * finish and tap open the editor through startEditing; a Return caught in eventFilter ends it
 * through enterPressed, and the tag list is then laid out again. The match state and the two
 * positions are set from outside when a row is dropped; paintMarker and the answer check read
 * them, and resetActivity clears them.
 */
#include "shapes/structured/Tag.h"

#include "canvas/ActivityShapes.h"
#include "canvas/Canvas.h"
#include "canvas/TextEditorCount.h"
#include "document/ShapeFactory.h"
#include "shapes/structured/InPlaceTextEdit.h"
#include "ui/IconSet.h"

#include <QJsonObject>
#include <QPainter>

#include <algorithm>

Tag::Tag(QObject *parent)
    : FramedShape(parent)
{
}

// Only the label is taken over: the copy starts unplaced and not in editing, whatever the state of
// the source.
Tag::Tag(const Tag &other)
    : FramedShape(other)
    , m_text(other.m_text)
{
}

ShapePtr Tag::clone(bool)
{
    return std::make_shared<Tag>(*this);
}

bool Tag::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the Return key from the watched editor, which would otherwise handle it
    // as ordinary input.
    if (InPlaceTextEdit::isReturnPress(event)) {
        emit enterPressed();
        return true;
    }
    return FramedShape::eventFilter(watched, event);
}

void Tag::finish(std::shared_ptr<Tool> self)
{
    const QRectF b = boundingRect();
    QSizeF size = b.size();
    if (size.width() < controlButtonSize())
        size.setWidth(2 * controlButtonSize());
    if (size.height() < controlButtonSize())
        size.setHeight(2 * controlButtonSize());
    if (size != b.size())
        setBoundingRect(QRectF(b.topLeft(), size));
    FramedShape::finish(self);
    // The editor opens last, when the marker has its final size.
    startEditing(true);
}

void Tag::save(QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::save(json, archive);
    json.insert(QStringLiteral("text"), m_text);
}

void Tag::load(const QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::load(json, archive);
    // A missing or non-string entry gives an empty label.
    m_text = json.value(QStringLiteral("text")).toString();
}

QString Tag::typeName() const
{
    return QStringLiteral("tag");
}

QRectF Tag::itemRect() const
{
    const double w = lineWidth();
    return boundingRect().adjusted(-w, -w, w, w);
}

void Tag::setMatchState(int state)
{
    m_matchState = state;
    update(true);
    repaint();
}

QRectF Tag::discRect(const QRectF &r)
{
    // The disc sits slightly above the middle, in the head of the marker. For a 60 by 60 rectangle
    // at the origin d is 10 and the disc spans (20, 15) to (40, 35). A rectangle that is not
    // square gives an ellipse: 90 by 60 makes it 50 wide and 20 high.
    const double d = std::min(r.width(), r.height()) / 6;
    return r.adjusted(2 * d, 1.5 * d, -2 * d, -2.5 * d);
}

void Tag::paintMarker(QPainter *painter)
{
    const QRectF r = boundingRect();
    drawIcon(painter, activityTagMarkerRedIcon, r, Qt::transparent);
    painter->setPen(Qt::NoPen);
    // The red disc depends on a label lying on this marker, not on the state MatchedWrongly. A tag
    // that is wrong only because its own label went to another marker therefore keeps an unfilled
    // disc without a number.
    if (m_matchState == MatchedCorrectly)
        painter->setBrush(QColor(Qt::green));
    else if (m_placedLabelIndex >= 0)
        painter->setBrush(QColor(Qt::red));
    else
        painter->setBrush(Qt::NoBrush);
    const QRectF disc = discRect(r);
    painter->drawEllipse(disc);
    if (m_placedLabelIndex >= 0) {
        painter->setPen(QColor(Qt::black));
        painter->setFont(QFont(QStringLiteral("Lato Semibold"), 14));
        painter->drawText(disc, Qt::AlignCenter, QString::number(m_placedLabelIndex + 1));
    }
}

void Tag::paintContent(QPainter *painter)
{
    // The marker stays hidden while the in-place editor is open in its stead.
    if (m_editing)
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    paintMarker(painter);
}

void Tag::paint(QPainter *painter)
{
    // With a quick item the marker comes from paintContent; only an export needs it on this
    // painter too.
    if (hasQuickItem() && !isExporting())
        return;
    const QRectF b = boundingRect();
    if (m_editing || b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    // An exported or printed page shows the marker turned like on the board.
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    paintMarker(painter);
    painter->restore();
}

void Tag::paintDecorations(QPainter *painter)
{
    const QRectF b = boundingRect();
    if (openTextEditors() > 0 || b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    drawIcon(painter, textshapeIcon, controlButtonRect(), Qt::transparent);
    painter->restore();
}

void Tag::paintSelection(QPainter *painter)
{
    if (openTextEditors() > 0)
        return;
    FramedShape::paintSelection(painter);
}

bool Tag::tap(QPointF point, ShapePtr)
{
    // A tap on the control button is reported as not handled, so it does not open the editor here.
    if (controlButtonAt(point, 1) != 0)
        return false;
    startEditing(false);
    return true;
}

bool Tag::creatableByTap() const
{
    return true;
}

bool Tag::isLocked() const
{
    return m_editing || FramedShape::isLocked();
}

bool Tag::isActivityShape() const
{
    return true;
}

bool Tag::needsTagList() const
{
    return true;
}

void Tag::resetActivity()
{
    // The label index has to go back to -1 together with the state: paintMarker would draw a red,
    // numbered disc for an index of 0 or more even when the state is NotPlaced.
    m_matchState = NotPlaced;
    m_placedOnIndex = -1;
    m_placedLabelIndex = -1;
    update(true);
    repaint();
}

bool Tag::canGoFullScreen() const
{
    return false;
}

int Tag::controlButtonCount() const
{
    return 1;
}

void Tag::startEditing(bool fresh)
{
    // The callbacks capture a bare this and do not keep the tag alive, so they must not run after
    // it is gone.
    InPlaceTextEdit::Setup setup;
    setup.frameless = true;
    setup.setEditing = [this](bool editing) { m_editing = editing; };
    setup.text = [this] { return m_text; };
    setup.setText = [this](const QString &text) { setText(text); };
    setup.ended = [this] {
        if (Canvas *view = canvas())
            view->relayoutTagList();
    };
    // Undo and redo of the edit lay the tag list out again as well.
    setup.restore = [this](const std::any &) {
        if (Canvas *view = canvas())
            view->relayoutTagList();
    };
    // open may return null, and then there is nothing to connect. With the edit as receiver the
    // connection ends when that edit is destroyed, so a later Return does not reach an old one.
    if (InPlaceTextEdit *edit = InPlaceTextEdit::open(this, fresh, std::move(setup)))
        connect(this, &Tag::enterPressed, edit, &InPlaceTextEdit::finish);
}

namespace {
// The activity is open while a tag is not matched correctly.
[[maybe_unused]] const bool tagAnswerCheckInstalled = [] {
    ActivityShapes::setAnswerCheck(QStringLiteral("tag"), [](const Shape &shape) {
        // The check is registered under this type's name, which is what the unchecked cast relies
        // on.
        return static_cast<const Tag &>(shape).matchState() != Tag::MatchedCorrectly;
    });
    return true;
}();
[[maybe_unused]] const ShapeFactory::Registration tagRegistration(QStringLiteral("tag"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Tag>(p);
});
} // namespace
