/*
 * Shows the tags of the page as numbered rows and starts the drag of a row. The rows are not
 * stored: pageTags collects and sorts them anew for sizing, painting and hit testing, so all three
 * share one order. updateSize, installed as the tag list fitter, fits the height to them;
 * paintList draws the backgrounds from a cached picture and the texts over it; interactionTool
 * turns a press into a TagDragDrop.
 */
#include "shapes/structured/TagList.h"

#include "app/StyleConstants.h"
#include "canvas/ActivityShapes.h"
#include "canvas/Canvas.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "shapes/structured/Tag.h"
#include "shapes/structured/TagDragDrop.h"
#include "ui/IconSet.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

TagList::TagList(QObject *parent)
    : FramedShape(parent)
{
}

// The cached picture and texts are not copied; the new list builds its own when first painted.
TagList::TagList(const TagList &other)
    : FramedShape(other)
{
}

ShapePtr TagList::clone(bool)
{
    return std::make_shared<TagList>(*this);
}

QString TagList::typeName() const
{
    return QStringLiteral("tagList");
}

QList<std::shared_ptr<Tag>> TagList::pageTags() const
{
    QList<std::shared_ptr<Tag>> tags;
    Canvas *c = canvas();
    const PagePtr page = c ? c->page() : nullptr;
    // Without a canvas or a page the list counts as empty, so callers need no check of their own.
    if (!page)
        return tags;
    for (const ShapePtr &shape : page->shapes()) {
        if (auto tag = std::dynamic_pointer_cast<Tag>(shape))
            tags.append(tag);
    }
    // A stable sort keeps tags with equal time stamps in page order, so their numbers do not swap
    // from one call to the next.
    std::stable_sort(tags.begin(), tags.end(), [](const std::shared_ptr<Tag> &a, const std::shared_ptr<Tag> &b) {
        return a->timeStamp() < b->timeStamp();
    });
    return tags;
}

void TagList::updateSize()
{
    const int n = pageTags().size();
    // n rows have n - 1 gaps between them. Without tags the formula gives 2 * margin - spacing.
    const double height = n * rowHeight + 2 * margin + (n - 1) * spacing;
    // Taken before the size changes, because the new centre is computed from the old top: the
    // upper edge stays and the list grows downwards.
    const QRectF old = boundingRect();
    setSize(QSizeF(old.width(), height));
    // The width stays, and so does the centre's x exactly: fitted again and
    // again (each time a tag comes, goes or is edited), the list must not
    // drift by rounding.
    setCenter(QPointF(center().x(), old.top() + height / 2));
    if (hasQuickItem()) {
        updateQuickItem(false);
        update(true);
    }
    repaint();
}

void TagList::paint(QPainter *painter)
{
    // With a quick item the list is shown through paintContent; drawing it here too would paint it
    // twice, except for an export.
    if (!hasQuickItem() || isExporting()) {
        painter->save();
        const QRectF b = boundingRect();
        if (angle() != 0)
            rotatePainter(painter, angle(), b.center().x(), b.center().y());
        paintList(painter);
        painter->restore();
    }
    Shape::paint(painter);
}

void TagList::paintContent(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::HighQualityAntialiasing);
    paintList(painter);
}

QRectF TagList::itemRect() const
{
    const double w = lineWidth();
    return boundingRect().adjusted(-w, -w, w, w);
}

void TagList::paintRows(QPainter *painter, const QRect &b, int count)
{
    QLinearGradient background(b.topLeft(), b.bottomRight());
    background.setColorAt(0, QColor(QStringLiteral("#CADADA")));
    background.setColorAt(1, QColor(QStringLiteral("#A1B1B1")));
    painter->fillRect(b, background);
    const QPen ring(QColor(QStringLiteral("#E1E9EA")), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(ring);
    painter->setBrush(Qt::NoBrush);
    int y = b.top() + int(margin);
    for (int k = 0; k < count; ++k) {
        const Row r = rowAt(b, y);
        painter->drawEllipse(r.circle);
        const int cy = r.circle.top() + r.circle.height() / 2;
        painter->drawLine(QPoint(r.circle.right() + 1, cy), QPoint(r.row.left(), cy));
        QLinearGradient rowFill(r.row.topLeft(), r.row.bottomRight());
        rowFill.setColorAt(0, QColor(QStringLiteral("#DFE9E9")));
        rowFill.setColorAt(1, QColor(QStringLiteral("#D0D8D9")));
        painter->fillRect(r.row, rowFill);
        y += int(rowHeight + spacing);
    }
}

TagList::Row TagList::rowAt(const QRect &b, int y)
{
    const int m = int(margin);
    const int s = int(spacing);
    const int rh = int(rowHeight);
    // The circle is inset by the spacing above and below, so it is 2 * s smaller than the row.
    const int d = rh - 2 * s;
    Row r;
    r.circle = QRect(b.left() + m, y + s, d, d);
    // QRect::right() is left + width - 1: a rectangle at 10 with width 40 reports 49. The + 1 here
    // and below gives the true edge, 50, so that the margins come out exact.
    const int rowLeft = r.circle.right() + 1 + m;
    r.row = QRect(rowLeft, y, b.right() + 1 - m - rowLeft, rh);
    // The mark is a square as high as the row and ends one margin before the row's right edge.
    r.mark = QRect(r.row.right() + 1 - m - rh, y, rh, rh);
    return r;
}

void TagList::paintList(QPainter *painter)
{
    const QRect b = boundingRect().toRect();
    const QList<std::shared_ptr<Tag>> tags = pageTags();
    painter->save();
    // The gradients cost most of the painting and change only with the size
    // and the number of rows: on a painter that only translates they come
    // from a cached picture; scaled painters (thumbnails, export) get them
    // drawn at their own resolution.
    if (painter->transform().type() <= QTransform::TxTranslate && !b.isEmpty()) {
        const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
        // The texts and marks are not part of the picture, so an edited label or a changed match
        // needs no rebuild. The smoothing is part of the key because it changes how the circles
        // look.
        if (m_rowsPicture.size() != b.size() || m_rowsPictureCount != tags.size() || m_rowsPictureSmooth != smooth) {
            m_rowsPicture = QImage(b.size(), QImage::Format_ARGB32_Premultiplied);
            m_rowsPicture.fill(Qt::transparent);
            QPainter cache(&m_rowsPicture);
            cache.setRenderHint(QPainter::Antialiasing, smooth);
            // paintRows draws at the list's own coordinates, so the shift brings its top left
            // corner to the picture's origin: for a list at (100, 50) the point (100, 50) lands on
            // (0, 0).
            cache.translate(-b.topLeft());
            paintRows(&cache, b, tags.size());
            m_rowsPictureCount = tags.size();
            m_rowsPictureSmooth = smooth;
        }
        painter->drawImage(b.topLeft(), m_rowsPicture);
    } else {
        paintRows(painter, b, tags.size());
    }

    QFont font(uiFontFamily);
    font.setPointSize(14);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const int m = int(margin);
    int y = b.top() + m;
    for (int k = 0; k < tags.size(); ++k) {
        const std::shared_ptr<Tag> &tag = tags.at(k);
        const Row r = rowAt(b, y);
        // This reference is used up before the next staticText call, which may empty or grow the
        // cache and leave it dangling.
        const QStaticText &number = staticText(QString::number(k + 1), font);
        painter->drawStaticText(QPointF(r.circle.left() + (r.circle.width() - number.size().width()) / 2,
                                        r.circle.top() + (r.circle.height() - number.size().height()) / 2),
                                number);
        const QStaticText &text = staticText(tag->text(), font);
        const QRect textArea = r.row.adjusted(m, 0, 0, 0);
        // Only a text that is too wide pays for a clip. Intersecting keeps a clip the painter
        // already has in force.
        if (text.size().width() <= textArea.width()) {
            painter->drawStaticText(
                QPointF(textArea.left(), textArea.top() + (textArea.height() - text.size().height()) / 2), text);
        } else {
            painter->save();
            painter->setClipRect(textArea, Qt::IntersectClip);
            painter->drawStaticText(
                QPointF(textArea.left(), textArea.top() + (textArea.height() - text.size().height()) / 2), text);
            painter->restore();
        }
        // The cross needs a drop index as well: a tag marked wrong only because a foreign label
        // landed on its marker shows none in its own row, since its label has not been dropped
        // yet.
        if (tag->matchState() == Tag::MatchedCorrectly)
            drawIcon(painter, activityCorrectGreenIcon, r.mark, Qt::gray);
        else if (tag->matchState() != Tag::NotPlaced && tag->dropIndex() >= 0)
            drawIcon(painter, activityIncorrectRedIcon, r.mark, Qt::gray);
        y += int(rowHeight + spacing);
    }
    painter->restore();
}

const QStaticText &TagList::staticText(const QString &text, const QFont &font)
{
    // Laying out the same texts on every repaint costs more than the rest of
    // the list; the laid-out texts are kept while the font stays.
    if (m_textFont != font) {
        m_texts.clear();
        m_textFont = font;
    }
    auto it = m_texts.find(text);
    if (it == m_texts.end()) {
        // The cache is emptied as a whole once it holds 501 texts, which bounds it while labels
        // are being edited.
        if (m_texts.size() > 500)
            m_texts.clear();
        QStaticText laidOut(text);
        // QStaticText guesses the format by default; plain text shows a label such as <b>x</b>
        // literally.
        laidOut.setTextFormat(Qt::PlainText);
        // Laid out with the same font that paints it, so the size used for centring and for the
        // width test is right.
        laidOut.prepare(QTransform(), font);
        it = m_texts.insert(text, laidOut);
    }
    return it.value();
}

std::shared_ptr<Tool> TagList::interactionTool(QPointF point, ShapePtr)
{
    Canvas *c = canvas();
    if (!c)
        return nullptr;
    // The rows are compared unrotated, so a turned list has the point turned back about its centre
    // first.
    const QRectF b = boundingRect();
    if (angle() != 0)
        point = rotationTransform(-angle(), b.center().x(), b.center().y()).map(point);
    const QList<std::shared_ptr<Tag>> tags = pageTags();
    double y = b.top() + margin;
    for (const std::shared_ptr<Tag> &tag : tags) {
        // Only the height decides, with both bounds exclusive: a press in the gap between two
        // rows, or exactly on an edge, picks no row.
        if (y < point.y() && point.y() < y + rowHeight) {
            if (c->isActivityRunning()) {
                // The rows go along as a snapshot, so the positions stored at the drop match the
                // order shown when the drag began.
                QList<ShapePtr> rows;
                for (const std::shared_ptr<Tag> &t : tags)
                    rows.append(t);
                return std::make_shared<TagDragDrop>(tag, rows, c);
            }
            return std::make_shared<TagDragDrop>(tag, c);
        }
        y += rowHeight + spacing;
    }
    return nullptr;
}

void TagList::resetActivity()
{
    // The marks are read from the tags at each painting, so the list has no state of its own to
    // clear and only needs a new rendering.
    update(true);
}

namespace {
[[maybe_unused]] const bool fitterInstalled = [] {
    // The cast is unchecked: the fitter must be called with a TagList.
    ActivityShapes::setTagListFitter([](Shape &shape) { static_cast<TagList &>(shape).updateSize(); });
    return true;
}();
[[maybe_unused]] const ShapeFactory::Registration tagListRegistration(QStringLiteral("tagList"), [](QObject *p) -> ShapePtr {
    return std::make_shared<TagList>(p);
});
} // namespace
