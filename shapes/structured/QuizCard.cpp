/*
 * Implements a quiz card: a framed text with an optional picture that is marked right or wrong and
 * judged when tapped during the activity. Editing runs through InPlaceTextEdit, which gets its
 * access to the card as callbacks from startEditing(); the tool bar made there supplies the answer
 * flag and the picture. Pictures from files and downloads meet in setPictureData(), which keeps
 * the original bytes beside the decoded pixmap so that save() can write them unchanged. The flag
 * m_editing steers painting and locking, while m_answered drives the badge and the activity's
 * completion check.
 */
#include "shapes/structured/QuizCard.h"

#include "app/FileTypes.h"
#include "canvas/ActivityShapes.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasServices.h"
#include "canvas/TextEditorCount.h"
#include "ui/DialogServices.h"
#include "document/ArchiveContext.h"
#include "document/PictureDecoding.h"
#include "document/ShapeFactory.h"
#include "document/StyleState.h"
#include "shapes/structured/InPlaceTextEdit.h"
#include "shapes/structured/QuizToolbar.h"
#include "ui/IconSet.h"
#include "ui/Utilities.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QTextEdit>

#include <algorithm>

namespace {
QuizCard::PictureFetcher &pictureFetcher()
{
    static QuizCard::PictureFetcher fetcher;
    return fetcher;
}

// Pictures come from files, the web and lesson packages: their declared size
// is checked before any pixel memory is taken.
QPixmap decodePicture(const QByteArray &bytes, const char *format = nullptr)
{
    // A null image becomes a null pixmap, which is what the callers test for.
    return QPixmap::fromImage(decodePictureBytes(bytes, format));
}
} // namespace

void QuizCard::setPictureFetcher(PictureFetcher fetcher)
{
    pictureFetcher() = std::move(fetcher);
}

QuizCard::QuizCard(QObject *parent)
    : FramedShape(parent)
{
}

// The answered and editing flags are left out, so a clone does not take over a given answer or an
// open editor.
QuizCard::QuizCard(const QuizCard &other)
    : FramedShape(other)
    , m_text(other.m_text)
    , m_fillColor(other.m_fillColor)
    , m_picture(other.m_picture)
    , m_pictureBytes(other.m_pictureBytes)
    , m_pictureFormat(other.m_pictureFormat)
    , m_correctAnswer(other.m_correctAnswer)
{
}

ShapePtr QuizCard::clone(bool)
{
    return std::make_shared<QuizCard>(*this);
}

bool QuizCard::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the key from the watched object. The signal is connected to the open
    // editor's finish() in startEditing(), so Return ends the editing.
    if (InPlaceTextEdit::isReturnPress(event)) {
        emit enterPressed();
        return true;
    }
    return FramedShape::eventFilter(watched, event);
}

void QuizCard::finish(std::shared_ptr<Tool> self)
{
    const QRectF b = boundingRect();
    QSizeF size = b.size();
    if (size.width() < controlButtonSize())
        size.setWidth(defaultWidth);
    if (size.height() < controlButtonSize())
        size.setHeight(defaultHeight);
    // The top left corner stays put; only a side shorter than a control button is replaced by its
    // default.
    if (size != b.size())
        setBoundingRect(QRectF(b.topLeft(), size));
    FramedShape::finish(self);
    // Comes last, so that the editor opens over the final rectangle.
    startEditing(true);
}

QString QuizCard::typeName() const
{
    return QStringLiteral("quizCard");
}

void QuizCard::setCorrectAnswer(bool correct)
{
    if (correct == m_correctAnswer)
        return;
    m_correctAnswer = correct;
    update(true);
}

// --- Style -----------------------------------------------------------------------

std::shared_ptr<StyleState> QuizCard::captureStyle()
{
    auto state = FramedShape::captureStyle();
    state->fillColor = m_fillColor;
    return state;
}

void QuizCard::applyStyle(std::shared_ptr<StyleState> state)
{
    m_fillColor = state->fillColor;
    FramedShape::applyStyle(state);
}

QColor QuizCard::fillColor() const
{
    // Building the colour from rgb() drops the stored alpha: the result is always opaque, and
    // alpha() reports the rest.
    return QColor(m_fillColor.rgb());
}

void QuizCard::setFillColor(QColor color)
{
    // The alpha of the given colour is ignored and the stored one kept, so colour and opacity can
    // be set in either order.
    m_fillColor.setRgb(color.red(), color.green(), color.blue(), m_fillColor.alpha());
    update(true);
}

int QuizCard::alpha() const
{
    return m_fillColor.alpha();
}

void QuizCard::setAlpha(int alpha)
{
    // QColor accepts only 0 to 255, so 300 becomes 255 and -5 becomes 0.
    m_fillColor.setAlpha(std::clamp(alpha, 0, 255));
    update(true);
}

QRectF QuizCard::itemRect() const
{
    const double w = lineWidth();
    return boundingRect().adjusted(-w, -w, w, w);
}

// --- Painting --------------------------------------------------------------------

void QuizCard::paintCard(QPainter *painter)
{
    const QRectF r = boundingRect();
    if (m_picture.isNull()) {
        painter->setBrush(QColor(m_fillColor.rgb()));
    } else {
        painter->drawPixmap(r, m_picture, QRectF(m_picture.rect()));
        // The frame is drawn over the picture with drawRect(), so a brush left set would paint the
        // picture over.
        painter->setBrush(Qt::NoBrush);
    }
    // A QPen of width 0 still draws a one-pixel line; the transparent colour is what makes a width
    // of 0 mean no frame.
    QPen pen(lineWidth() > 0 ? lineColor() : QColor(Qt::transparent), lineWidth(), Qt::PenStyle(dashStyle()));
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->drawRect(r);

    painter->setFont(QFont(QStringLiteral("Lato Semibold"), 14));
    painter->setPen(QColor(Qt::black));
    painter->drawText(r, Qt::AlignCenter, m_text);

    if (m_answered) {
        const int m = controlButtonMargin();
        // The badge sits in the lower right corner, inside the margin. With a badge of 40 and a
        // margin of 5, a right edge at 300 puts it from 255 to 295.
        const QRectF badge(r.right() - badgeSize - m, r.bottom() - badgeSize - m, badgeSize, badgeSize);
        drawIcon(painter, m_correctAnswer ? activityCorrectGreenIcon : activityIncorrectRedIcon, badge,
                 Qt::transparent);
    }
}

void QuizCard::paintContent(QPainter *painter)
{
    // While editing, the text is shown by the editor; drawing the card too would show it twice.
    if (m_editing)
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    paintCard(painter);
}

void QuizCard::paint(QPainter *painter)
{
    const QRectF b = boundingRect();
    // This comes before the early return below because the picture is needed during editing even
    // when the card has a quick item.
    if (m_editing && !m_picture.isNull()) {
        // The picture shows under the transparent editor.
        painter->save();
        if (angle() != 0)
            rotatePainter(painter, angle(), b.center().x(), b.center().y());
        painter->drawPixmap(b, m_picture, QRectF(m_picture.rect()));
        painter->restore();
    }
    // From here on the whole card is drawn, which is left to paintContent() when a quick item
    // exists, except in an export.
    if ((hasQuickItem() && !isExporting()) || m_editing || b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    // An exported or printed page shows the card turned like on the board.
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    paintCard(painter);
    painter->restore();
}

void QuizCard::paintDecorations(QPainter *painter)
{
    const QRectF b = boundingRect();
    // The edit button is hidden while any text editor is open, not just this card's.
    if (openTextEditors() > 0 || b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    drawIcon(painter, textshapeIcon, controlButtonRect(), Qt::transparent);
    painter->restore();
}

// --- Taps and the activity -----------------------------------------------------------

bool QuizCard::tap(QPointF point, ShapePtr)
{
    // A tap on the control button is reported as not handled; a tap anywhere else opens the editor
    // with the existing text.
    if (controlButtonAt(point, 1) != 0)
        return false;
    startEditing(false);
    return true;
}

bool QuizCard::activate(QPointF)
{
    Canvas *view = canvas();
    if (!view)
        return false;
    // Read before the flag is set, or no tap would ever count as the first.
    const bool first = !m_answered;
    m_answered = true;
    update(true);
    if (m_correctAnswer) {
        // A correct card counts once, however often it is tapped.
        if (first) {
            view->addCorrectAnswer();
            // Asked after m_answered is set and the answer counted, since the check installed at
            // the end looks at isAnswered().
            view->checkActivityCompleted();
        }
    } else {
        // Unlike right answers, wrong ones count on each tap: three taps add three.
        view->addWrongAnswer();
        shake();
    }
    return true;
}

bool QuizCard::creatableByTap() const
{
    return true;
}

bool QuizCard::isLocked() const
{
    // Keeps the card locked while its editor is open over it.
    return m_editing || FramedShape::isLocked();
}

bool QuizCard::isActivityShape() const
{
    return true;
}

void QuizCard::resetActivity()
{
    m_answered = false;
    update(true);
}

bool QuizCard::canGoFullScreen() const
{
    return false;
}

int QuizCard::controlButtonCount() const
{
    return 1;
}

// --- Editing -------------------------------------------------------------------------

void QuizCard::placeToolbar(QWidget *toolbar, const QRectF &editorRect, bool fresh)
{
    // An existing card leaves room for its control button. With the editor at y 100, a tool bar 40
    // high, a button of 30 and a line width of 4, a fresh card gives 60 and an existing one 100 -
    // 40 - 32 = 28. A result above the top edge becomes 0.
    const double offset = fresh ? 0 : controlButtonSize() + lineWidth() / 2;
    int y = int(editorRect.y() - toolbar->height() - offset);
    if (y < 0)
        y = 0;
    toolbar->move(int(editorRect.x()), y);
}

void QuizCard::startEditing(bool fresh)
{
    InPlaceTextEdit::Setup setup;
    setup.setEditing = [this](bool editing) { m_editing = editing; };
    setup.text = [this] { return m_text; };
    setup.setText = [this](const QString &text) { setText(text); };
    setup.makeToolbar = [this, fresh](const QRectF &editorRect) -> QWidget * {
        Canvas *c = canvas();
        // The canvas may be null; the tool bar then gets the empty dialog services and no parent.
        auto *toolbar = new QuizToolbar(c ? c->services().dialogs() : DialogServices::none(), c);
        placeToolbar(toolbar, editorRect, fresh);
        toolbar->setCorrectChecked(m_correctAnswer);
        toolbar->show();
        // A picture is loaded as soon as it is selected, whereas the answer flag is read from the
        // tool bar only when editing ends.
        connect(toolbar, &QuizToolbar::imageSelected, this, &QuizCard::loadImage);
        return toolbar;
    };
    setup.ending = [this](QWidget *toolbar) {
        if (auto *bar = qobject_cast<QuizToolbar *>(toolbar))
            setCorrectAnswer(bar->isCorrectChecked());
    };
    // The tool bar's answer flag and picture belong to the same undo step as
    // the text.
    struct Extra {
        bool correct = false;
        QPixmap picture;
        QByteArray bytes;
        QString format;
    };
    // Pixmap and byte array are implicitly shared, so this snapshot copies no picture data.
    setup.capture = [this]() -> std::any { return Extra{m_correctAnswer, m_picture, m_pictureBytes, m_pictureFormat}; };
    setup.restore = [this](const std::any &value) {
        // The pointer form of any_cast gives null for a foreign type instead of throwing.
        const auto *extra = std::any_cast<Extra>(&value);
        if (!extra)
            return;
        setCorrectAnswer(extra->correct);
        m_picture = extra->picture;
        // Bytes and format go back together with the pixmap; otherwise save() could write the
        // bytes of another picture.
        m_pictureBytes = extra->bytes;
        m_pictureFormat = extra->format;
        repaint();
        update(true);
    };
    // open() can return null, in which case there is nothing to connect.
    if (InPlaceTextEdit *edit = InPlaceTextEdit::open(this, fresh, std::move(setup))) {
        connect(this, &QuizCard::enterPressed, edit, &InPlaceTextEdit::finish);
        QPointer<InPlaceTextEdit> guard(edit);
        connect(edit->editor(), &QTextEdit::textChanged, this, [guard] {
            if (guard && guard->editor())
                qInfo() << "quiz card text width" << InPlaceTextEdit::idealTextSize(guard->editor()->document()).width();
        });
    }
}

// --- Pictures ----------------------------------------------------------------------

bool QuizCard::setPictureData(const QByteArray &bytes, const QString &source)
{
    // Decoded into a local first, so bytes that are no picture leave the card's present one
    // untouched.
    QPixmap picture = decodePicture(bytes);
    if (picture.isNull())
        return false;
    // The suffix is only a claim taken from the name; entrySuffixFor() tests it against the bytes
    // when saving.
    m_pictureFormat = fileSuffixUpper(source);
    m_pictureBytes = bytes;
    m_picture = picture;
    repaint();
    update(true);
    return true;
}

void QuizCard::loadImage(const QString &source)
{
    // The prefix matches both http and https.
    if (source.startsWith(QLatin1String("http"))) {
        downloadImage(source);
        return;
    }
    QFile file(source);
    QByteArray bytes;
    // A file that can't be opened leaves the bytes empty and ends in the same warning as one
    // without a picture.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!setPictureData(bytes, source))
        qWarning() << "quiz card: no picture in" << source;
}

void QuizCard::downloadImage(const QString &url)
{
    if (!pictureFetcher()) {
        qWarning() << "quiz card: no downloader for" << url;
        return;
    }
    qInfo() << "downloading " + url;
    // The answer may arrive after the card is gone, hence the guarded pointer in place of this.
    QPointer<QuizCard> self(this);
    pictureFetcher()(this, QUrl(url), [self, url](QByteArray data, bool ok) {
        if (!self)
            return;
        // A failed download keeps the picture the card had.
        if (!ok) {
            qWarning() << "quiz card: download failed:" << url;
            return;
        }
        // Only the path is passed on, so "/cat.png?size=2" yields its suffix from "/cat.png"
        // without the query.
        if (!self->setPictureData(data, QUrl(url).path())) {
            qWarning() << "quiz card: the download is no picture:" << url;
            return;
        }
        qInfo() << "downloaded";
    });
}

QString QuizCard::entrySuffixFor(const QString &format, const QByteArray &bytes)
{
    const QString suffix = format.toLower();
    if (suffix.isEmpty() || bytes.isEmpty() || !imageSuffixes.contains(suffix))
        return QString();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, suffix.toLatin1());
    // Stops the reader from guessing by content: PNG bytes named "jpg" must fail here, not be read
    // as PNG.
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead())
        return QString();
    QImage probe;
    // canRead() looks only at the start of the data; the full read also rejects a picture that
    // breaks off later.
    if (!reader.read(&probe))
        return QString();
    return suffix;
}

// --- JSON ----------------------------------------------------------------------------

void QuizCard::save(QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::save(json, archive);
    json.insert(QStringLiteral("text"), m_text);
    json.insert(QStringLiteral("correctAnswer"), m_correctAnswer);
    // The colour is stored as a signed 32-bit number: opaque white, 0xFFFFFFFF, is written as -1,
    // and load() casts it back the same way. Whether the card has been answered is not saved.
    json.insert(QStringLiteral("fillColor"), qint64(qint32(m_fillColor.rgba())));
    if (m_picture.isNull())
        return;
    ArchiveContext *context = archive;
    // Without an archive open for writing, the JSON gets no "image" entry at all.
    if (!context || context->mode() != ArchiveContext::Mode::Writing)
        return;
    // Only a known picture suffix whose bytes really are in that format names
    // the entry; anything else (a web address's query, "..", an unknown or a
    // lying suffix) is written as PNG.
    QString suffix = entrySuffixFor(m_pictureFormat, m_pictureBytes);
    QByteArray data;
    if (suffix.isEmpty()) {
        qInfo() << "encoding image";
        suffix = QStringLiteral("png");
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        m_picture.save(&buffer, "PNG");
    } else {
        qInfo() << "saving original bytes";
        data = m_pictureBytes;
    }
    // The counter belongs to the archive, so names stay distinct across the shapes that use it: a
    // count of 3 gives "image3.png" and leaves 4.
    const QString name = QStringLiteral("image%1.%2").arg(context->imageEntryCount++).arg(suffix);
    json.insert(QStringLiteral("image"), name);
    context->writeEntry(name, data, 0, ArchiveContext::kMaxImageEntrySize);
}

void QuizCard::load(const QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::load(json, archive);
    m_text = json.value(QStringLiteral("text")).toString();
    m_correctAnswer = json.value(QStringLiteral("correctAnswer")).toBool(false);
    m_fillColor = QColor::fromRgba(QRgb(quint32(qint32(json.value(QStringLiteral("fillColor")).toDouble(0)))));
    // Cleared up front, so a card loaded again without a readable image doesn't keep its former
    // picture.
    m_picture = QPixmap();
    m_pictureBytes.clear();
    m_pictureFormat.clear();
    const QString name = json.value(QStringLiteral("image")).toString();
    ArchiveContext *context = archive;
    if (name.isEmpty() || !context || context->mode() != ArchiveContext::Mode::Reading)
        return;
    QByteArray bytes;
    if (!context->readEntry(name, &bytes, ArchiveContext::kMaxImageEntrySize))
        return;
    m_pictureFormat = fileSuffixUpper(name);
    m_pictureBytes = bytes;
    // The format named by the entry is tried first; if that fails, the second attempt passes no
    // format. The original bytes and suffix are kept either way for the next save.
    m_picture = decodePicture(bytes, m_pictureFormat.toLatin1().constData());
    if (m_picture.isNull())
        m_picture = decodePicture(bytes);
}

namespace {
// The activity is open while a card with a right answer is not answered.
[[maybe_unused]] const bool quizAnswerCheckInstalled = [] {
    // Runs during static initialization. The cast relies on the check being filed under the name
    // that typeName() returns. Cards marked wrong never hold the activity open.
    ActivityShapes::setAnswerCheck(QStringLiteral("quizCard"), [](const Shape &shape) {
        const auto &card = static_cast<const QuizCard &>(shape);
        return card.isCorrectAnswer() && !card.isAnswered();
    });
    return true;
}();
// Lets the factory make an empty card by its type name; load() then fills it.
[[maybe_unused]] const ShapeFactory::Registration quizCardRegistration(QStringLiteral("quizCard"), [](QObject *p) -> ShapePtr {
    return std::make_shared<QuizCard>(p);
});
} // namespace
