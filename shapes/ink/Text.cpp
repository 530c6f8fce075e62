#include "shapes/ink/Text.h"

#include "app/StyleConstants.h"
#include "canvas/Canvas.h"
#include "canvas/TextEditorCount.h"
#include "document/ArchiveContext.h"
#include "document/EmbeddedFonts.h"
#include "document/LegacyContentItem.h"
#include "document/ShapeFactory.h"
#include "shapes/ink/LessonTextDocument.h"
#include "shapes/ink/TextFamily.h"
#include "ui/IconSet.h"

#include <QJsonObject>
#include <QKeyEvent>
#include <QPainter>
#include <QQuickItem>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>

#include <QVector>

#include <cmath>
#include <limits>

namespace {

constexpr int newBoxPointSize = 20;
constexpr int fittedPointSize = 12;

Text::EditorOpener &editorOpener()
{
    static Text::EditorOpener opener;
    return opener;
}

std::function<bool()> &legacyPackageQuery()
{
    static std::function<bool()> query;
    return query;
}

/// A copy of `doc` laid out at `width` (-1: no limit).
std::unique_ptr<QTextDocument> laidOutCopy(const QTextDocument *doc, double width)
{
    std::unique_ptr<QTextDocument> copy(LessonTextDocument::copyOf(*doc));
    copy->setTextWidth(width);
    return copy;
}

double roundHalfAway(double v)
{
    return std::round(v);
}

} // namespace

Text::Text(QObject *parent)
    : FramedShape(parent)
    , m_document(std::make_unique<LessonTextDocument>(this))
{
    const QFont font(textFontFamily, newBoxPointSize);
    applyDefaultCharFormat(m_document.get(), font);
    QTextCursor cursor(m_document.get());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(tr("Text"));
}

Text::Text(const Text &other)
    : FramedShape(other)
    , m_document(LessonTextDocument::copyOf(*other.m_document, this))
{
}

Text::~Text() = default;

void Text::setEditorOpener(EditorOpener opener)
{
    editorOpener() = std::move(opener);
}

void Text::setLegacyPackageQuery(std::function<bool()> query)
{
    legacyPackageQuery() = std::move(query);
}

bool Text::legacyPackageOpen()
{
    const std::function<bool()> &query = legacyPackageQuery();
    return query && query();
}

// --- content -------------------------------------------------------------------

QString Text::toHtml() const
{
    return m_document->toHtml();
}

void Text::setHtml(const QString &html)
{
    m_document->setHtml(html);
}

void Text::setDocument(const QTextDocument *doc)
{
    if (doc && doc != m_document.get())
        m_document.reset(LessonTextDocument::copyOf(*doc, this));
    m_document->setTextWidth(-1);
    if (m_createdByTap) {
        m_createdByTap = false;
        QSizeF size = sizeForAspect(4.0 / 3.0);
        if (size.width() < smallBoxWidth)
            size.setWidth(minimumBoxWidth);
        if (size.height() < smallBoxHeight)
            size.setHeight(minimumBoxHeight);
        setSize(size);
    } else if (m_autoSize) {
        refitFont();
    }
    if (Canvas *c = canvas())
        c->repaintAll();
}

void Text::applyDefaultCharFormat(QTextDocument *doc, const QFont &font)
{
    doc->setDefaultFont(font);
    QTextCharFormat format;
    format.setForeground(QBrush(Qt::black));
    setTextFamily(format, font.family());
    format.setFontPointSize(font.pointSizeF());
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockCharFormat(format);
    cursor.mergeCharFormat(format);
}

void Text::resetDocumentFont(const QFont &font)
{
    m_document->setDefaultFont(font);
    // Text without sizes of its own takes the new default.
    m_document->setHtml(m_document->toHtml());
}

QTextDocument *Text::trimmedDocument(const QTextDocument *doc, QObject *parent)
{
    QTextDocument *copy = LessonTextDocument::copyOf(*doc, parent);
    QTextCursor cursor(copy);
    while (!copy->isEmpty()) {
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        const QString last = cursor.selectedText();
        // A paragraph break reads as U+2029, which trimmed() counts as blank.
        if (!last.trimmed().isEmpty())
            break;
        cursor.removeSelectedText();
    }
    return copy;
}

QSet<QFont> Text::usedFonts(const QTextDocument *doc)
{
    QSet<QFont> fonts;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        fonts.insert(block.charFormat().font());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                fonts.insert(fragment.charFormat().font());
        }
    }
    return fonts;
}

// --- layout --------------------------------------------------------------------

QSizeF Text::naturalSize(const QTextDocument *doc)
{
    auto copy = laidOutCopy(doc, 4000);
    return QSizeF(copy->idealWidth(), copy->size().height());
}

double Text::longestWordWidth(const QTextDocument *doc)
{
    // Laid out one word a line (breaks only between words), the widest line
    // is the longest word.
    auto copy = laidOutCopy(doc, 1);
    QTextOption option = copy->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    copy->setDefaultTextOption(option);
    copy->setTextWidth(1);
    return copy->idealWidth();
}

QSizeF Text::sizeForAspect(double aspect) const
{
    QSizeF result = frameSize();
    const double boxWidth = frameSize().width();
    // Narrower than its longest word, a layout would break that word in two:
    // such widths are tried at the longest word's (whole pixels, so that the
    // painted box, whose width is rounded, still holds the word).
    const double narrowest = std::ceil(longestWordWidth(m_document.get()));
    QVector<double> widths;
    for (double w = 50;; w += 25) {
        const double tried = std::max(w, narrowest);
        if (widths.isEmpty() || tried > widths.last())
            widths.append(tried);
        if (w >= 400 && w > boxWidth)
            break;
    }
    // Wider layouts never have more lines, so width / height grows with the
    // width. Going from the widest down, once the shape is narrower than
    // `aspect` every narrower layout is farther from it: the search stops
    // there instead of laying out long texts at every narrow width. Equal
    // distances keep the narrower width.
    double best = std::numeric_limits<double>::max();
    auto copy = laidOutCopy(m_document.get(), widths.last());
    for (int i = widths.size() - 1; i >= 0; --i) {
        copy->setTextWidth(widths[i]);
        const QSizeF s = copy->size();
        if (s.height() <= 0)
            continue;
        const double ratio = s.width() / s.height();
        const double d = std::abs(aspect - ratio);
        if (d <= best) {
            best = d;
            result = s;
        }
        if (ratio < aspect)
            break;
    }
    return result;
}

void Text::scaleFont(double factor)
{
    QFont font = m_document->defaultFont();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    m_document->setDefaultFont(font);
    QTextCursor cursor(m_document.get());
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        QTextCharFormat blockFormat = block.charFormat();
        if (blockFormat.hasProperty(QTextFormat::FontPointSize)) {
            blockFormat.setFontPointSize(blockFormat.fontPointSize() * factor);
            cursor.setPosition(block.position());
            cursor.setBlockCharFormat(blockFormat);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(QTextFormat::FontPointSize))
                continue;
            format.setFontPointSize(format.fontPointSize() * factor);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

bool Text::fitFontToHeight()
{
    const QSizeF box = frameSize();
    if (box.width() < 5 || box.height() < 5 || m_document->isEmpty())
        return true;
    const double natural = naturalSize(m_document.get()).height();
    if (natural > 0)
        scaleFont(box.height() / natural);
    return false;
}

void Text::refitFont()
{
    const QSizeF box = frameSize();
    if (box.width() < 5 || box.height() < 5 || m_document->isEmpty())
        return;
    const QSizeF ideal = sizeForAspect(box.width() / box.height());
    if (ideal.width() <= 0 || ideal.height() <= 0)
        return;
    scaleFont(std::min(box.width() / ideal.width(), box.height() / ideal.height()));
}

void Text::fitToContent()
{
    resetDocumentFont(QFont(textFontFamily, fittedPointSize));
    const QSizeF natural = naturalSize(m_document.get());
    setSize(QSizeF(natural.width() + fitSlackWidth, natural.height() + fitSlackHeight));
    m_document->setTextWidth(-1);
    if (existingQuickItem())
        updateQuickItem(false);
}

void Text::fitToDocument(const QTextDocument *doc)
{
    QSizeF size = frameSize();
    if (doc)
        size = naturalSize(doc);
    else
        resetDocumentFont(QFont(textFontFamily, fittedPointSize));
    m_document->setTextWidth(-1);
    const QPointF topLeft = boundingRect().topLeft();
    setSize(size);
    moveCenterTo(QRectF(topLeft, size).center());
    refitFont();
    repaint();
}

void Text::keepTopLeft(QPointF topLeft)
{
    const QPointF now = boundingRect().topLeft();
    if (now != topLeft)
        moveBy(topLeft.x() - now.x(), topLeft.y() - now.y());
}

// --- creation gesture ---------------------------------------------------------

void Text::addPoint(QPointF point, double width)
{
    FramedShape::addPoint(point, width);
    if (!m_autoSize)
        return;
    const QPointF topLeft = boundingRect().topLeft();
    fitFontToHeight();
    const QSizeF natural = naturalSize(m_document.get());
    setFrameSize(QSizeF(natural.width() * 1.05, natural.height()));
    const QPointF now = boundingRect().topLeft();
    setCenter(center() + (topLeft - now));
}

void Text::finish(std::shared_ptr<Tool> self)
{
    QSizeF size = frameSize();
    m_createdByTap = std::abs(size.width()) < 20 && std::abs(size.height()) < 20;
    if (size.width() < minimumBoxWidth)
        size.setWidth(minimumBoxWidth);
    if (size.height() < minimumBoxHeight)
        size.setHeight(minimumBoxHeight);
    setFrameSize(size);
    FramedShape::finish(self);
    startEditing(true);
}

void Text::startEditing(bool createdByGesture)
{
    if (!canvas() || m_editing || !editorOpener())
        return;
    editorOpener()(this, createdByGesture);
}

void Text::setEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    update(true);
}

void Text::setQuickItemVisible(bool visible)
{
    if (QQuickItem *item = existingQuickItem())
        item->setVisible(visible);
}

// --- resizing -----------------------------------------------------------------

void Text::scaleBy(double factor, double cx, double cy)
{
    FramedShape::scaleBy(factor, cx, cy);
    if (!m_autoSize) {
        update(true);
        return;
    }
    m_document->setTextWidth(frameSize().width() / factor);
    const int lines = m_document->lineCount();
    scaleFont(factor);
    m_document->setTextWidth(frameSize().width());
    if (m_document->lineCount() != lines)
        refitFont();
    update(true);
}

void Text::scaleWidthBy(double factor, double cx, double cy)
{
    FramedShape::scaleWidthBy(factor, cx, cy);
    // A legacy record sizes its box by separate width and height factors;
    // its text follows only while the legacy package is read.
    if (m_autoSize && legacyPackageOpen()) {
        scaleFont(factor);
        refitFont();
        update(true);
    }
}

void Text::scaleHeightBy(double factor, double cx, double cy)
{
    FramedShape::scaleHeightBy(factor, cx, cy);
    if (m_autoSize && legacyPackageOpen()) {
        scaleFont(factor);
        refitFont();
        update(true);
    }
}

void Text::scaleContent(double, double factor)
{
    const QPointF topLeft = boundingRect().topLeft();
    scaleFont(factor);
    const QSizeF natural = naturalSize(m_document.get());
    setSize(QSizeF(natural.width() + fitSlackWidth, natural.height() + fitSlackHeight));
    m_document->setTextWidth(-1);
    keepTopLeft(topLeft);
}

// --- painting -----------------------------------------------------------------

void Text::renderDocument(QPainter *painter)
{
    const QRect box = boundingRect().toRect();
    painter->translate(box.topLeft());
    m_document->setTextWidth(box.width());
    const QRectF clip(0, 0, box.width(), box.height());
    painter->setClipRect(clip, Qt::IntersectClip);
    m_document->drawContents(painter, clip);
}

void Text::paint(QPainter *painter)
{
    if (existingQuickItem() && !isExporting())
        return;
    if (m_editing)
        return;
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    renderDocument(painter);
    painter->restore();
}

void Text::paintContent(QPainter *painter)
{
    if (m_editing)
        return;
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter->save();
    renderDocument(painter);
    painter->restore();
}

void Text::paintDecorations(QPainter *painter)
{
    const QRectF b = boundingRect();
    if (openTextEditors() != 0 || b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    QRectF button = controlButtonRect();
    drawIcon(painter, textshapeIcon, button, Qt::transparent);
    button.translate(controlButtonSize() + controlButtonMargin(), 0);
    paintControlButtons(painter, int(button.left()), int(button.top()));
    painter->restore();
}

void Text::paintSelection(QPainter *painter)
{
    if (openTextEditors() != 0)
        return;
    FramedShape::paintSelection(painter);
}

QRectF Text::itemRect() const
{
    QRectF r = boundingRect();
    r.setLeft(roundHalfAway(r.left()));
    r.setTop(roundHalfAway(r.top()));
    r.setWidth(roundHalfAway(r.width()));
    r.setHeight(roundHalfAway(r.height()));
    return r;
}

// --- pointer and frame ----------------------------------------------------------

bool Text::tap(QPointF point, ShapePtr)
{
    const int index = controlButtonAt(point, controlButtonCount());
    if (index < 0)
        return false;
    if (index == 0)
        startEditing(false);
    else
        activateControlButton(index);
    return true;
}

int Text::controlButtonCount() const
{
    return FramedShape::controlButtonCount() + 1;
}

bool Text::isLocked() const
{
    return m_editing || FramedShape::isLocked();
}

bool Text::canGoFullScreen() const
{
    return false;
}

bool Text::canCrop() const
{
    return false;
}

bool Text::creatableByTap() const
{
    return true;
}

QList<QPointF> Text::handlePoints(QRectF rect) const
{
    QList<QPointF> points = FramedShape::handlePoints(rect);
    points << QPointF(rect.left(), rect.center().y()) << QPointF(rect.right(), rect.center().y())
           << QPointF(rect.center().x(), rect.top()) << QPointF(rect.center().x(), rect.bottom());
    return points;
}

void Text::removedFromPage()
{
    FramedShape::removedFromPage();
    if (m_editing)
        emit leftPageWhileEditing();
}

bool Text::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return) {
            emit enterPressed();
            return true;
        }
    }
    return FramedShape::eventFilter(watched, event);
}

ShapePtr Text::clone(bool)
{
    return std::make_shared<Text>(*this);
}

QString Text::typeName() const
{
    return QStringLiteral("text");
}

// --- lesson file ------------------------------------------------------------------

QByteArray Text::encodeHtmlEntry(const QString &html)
{
    return html.toUtf8();
}

QString Text::decodeHtmlEntry(const QByteArray &bytes)
{
    QTextCodec *bomCodec = QTextCodec::codecForUtfText(bytes, nullptr);
    if (bomCodec)
        return bomCodec->toUnicode(bytes);
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    if (QTextCodec *legacy = QTextCodec::codecForName("Windows-1252"))
        return legacy->toUnicode(bytes);
    return QString::fromLatin1(bytes);
}

void Text::save(QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::save(json, archive);
    ArchiveContext *context = archive;
    if (!context || context->mode() != ArchiveContext::Mode::Writing)
        return;
    const QString name = QStringLiteral("text%1.html").arg(context->textEntryCount++);
    json.insert(QStringLiteral("text"), name);
    context->writeEntry(name, encodeHtmlEntry(m_document->toHtml(QByteArrayLiteral("utf-8"))), -1);
    registerTextDocumentFonts(archive, *m_document);
}

void Text::load(const QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::load(json, archive);
    ArchiveContext *context = archive;
    const QString name = json.value(QStringLiteral("text")).toString();
    QByteArray bytes;
    if (context && context->mode() == ArchiveContext::Mode::Reading && !name.isEmpty()
        && context->readEntry(name, &bytes, ArchiveContext::kMaxTextEntrySize))
        m_document->setHtml(decodeHtmlEntry(bytes));
    else
        m_document->clear();
    m_document->setTextWidth(-1);
}

void Text::loadLegacy(LegacyContentItem &item)
{
    m_document.reset(new LessonTextDocument(this));
    applyDefaultCharFormat(m_document.get(), QFont(textFontFamily, newBoxPointSize));
    // The record's text colour carries the box's alpha: a "FillColor=RGBA("
    // entry of its style hands it to setAlpha in the base reading (which
    // keeps the colour opaque); without one, the record's own colour has it.
    const int recordAlpha = item.fillColor.alpha();
    setAlpha(-1);
    Shape::loadLegacy(item);
    if (alpha() < 0)
        setAlpha(recordAlpha);
    const QColor recordColour(item.fillColor.red(), item.fillColor.green(), item.fillColor.blue());
    if (!item.fontName.isEmpty())
        applyDefaultCharFormat(m_document.get(), QFont(item.fontName, newBoxPointSize));
    const QStringList parts = item.content.split(QLatin1Char(';'));
    for (const QString &raw : parts) {
        QString part = raw.trimmed();
        if (!part.startsWith(QLatin1String("Text")))
            continue;
        part.remove(QStringLiteral("Text="));
        const QString text = QString::fromUtf8(QByteArray::fromBase64(part.toLatin1()));
        QTextCursor cursor(m_document.get());
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat format;
        format.setForeground(recordColour);
        cursor.mergeCharFormat(format);
        cursor.insertText(text, cursor.charFormat());
        fitToContent();
    }
    setAutoSize(true);
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration textRegistration(QStringLiteral("text"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Text>(p);
});
} // namespace
