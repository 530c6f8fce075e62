/*
 * Keeps a picture as its encoded bytes plus a pixmap decoded just large enough to show, so a big
 * photo need not be held at full size. Constructors and load take in the bytes and decode them to
 * the display box, at once or on a worker. Painting asks for more pixels when the frame outgrows
 * the pixmap: in the background on screen, on the spot in exports. An animation runs through a
 * movie that hands its frames to setPicture. Bytes, pixmap, natural size and running job have to
 * change together, which is why the methods that replace a picture save, clear or cancel the
 * others.
 */
#include "shapes/media/Image.h"

#include "document/ArchiveContext.h"
#include "document/LegacyContentItem.h"
#include "document/PictureDecoding.h"
#include "document/ShapeFactory.h"
#include "document/ShapeHooks.h"
#include "document/ShapeHost.h"
#include "ui/IconSet.h"
#include "ui/Utilities.h"

#include "canvas/Canvas.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonObject>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

Image::UrlFetcher &urlFetcher()
{
    static Image::UrlFetcher fetcher;
    return fetcher;
}

// A default QSize is invalid, which displayBox reads as no override.
QSize &displayBoxOverride()
{
    static QSize box;
    return box;
}

// The scale factors of `transform` along its own x and y axes (a turned
// painter still draws a picture this many device pixels wide and high).
QSizeF drawnSize(const QSizeF &size, const QTransform &transform)
{
    // A painter turned by 90 degrees and scaled by 2 has m11 = 0 and m12 = 2; hypot still gives 2,
    // so a width of 100 becomes 200. Reading m11 alone would give 0.
    return QSizeF(size.width() * std::hypot(transform.m11(), transform.m12()),
                  size.height() * std::hypot(transform.m21(), transform.m22()));
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // The size is checked before reading, so an oversized file never enters memory. Like a file
    // that does not open, it gives empty bytes, which decode to a null picture.
    if (file.size() > ArchiveContext::kMaxImageEntrySize)
        return QByteArray();
    return file.readAll();
}

} // namespace

Image::Image(QPixmap picture, QObject *parent)
    : Image(std::move(picture), parent, QByteArray(), QString())
{
}

Image::Image(QPixmap picture, Canvas *canvas)
    : Image(std::move(picture), static_cast<QObject *>(canvas))
{
}

// Members are initialised in the order of their declaration, whatever the order here. m_picture
// has to come before m_naturalSize, which reads it, and m_format before m_source, which moves the
// source away.
Image::Image(QPixmap picture, QObject *parent, QByteArray data, QString source)
    : Container(parent)
    , m_picture(std::move(picture))
    , m_naturalSize(m_picture.size())
    , m_encodedData(std::move(data))
    , m_format(formatOf(source))
    , m_source(std::move(source))
{
    setCenter(QPointF(400, 300));
    if (!m_picture.isNull())
        setFrameSize(m_picture.size());
}

Image::Image(QByteArray data, QString source, QObject *parent, Decoding decoding)
    : Container(parent)
    , m_encodedData(std::move(data))
    , m_format(formatOf(source))
    , m_source(std::move(source))
{
    setCenter(QPointF(400, 300));
    // A successful background start has already set m_naturalSize from the header, so the frame
    // gets its final size below while the pixels are still to come. When it returns false the
    // picture is decoded here instead.
    if (decoding == Decoding::Now || !startBackgroundDecode())
        decodeForDisplay(QString());
    if (!m_naturalSize.isEmpty())
        setFrameSize(m_naturalSize);
}

Image::Image(const QString &path, bool animated, QObject *parent)
    : Container(parent)
    , m_encodedData(readWholeFile(path))
    , m_format(formatOf(path))
    , m_source(path)
{
    // An animation's first picture is decoded whole, not to the display box, because the movie's
    // frames replace it anyway. Should the bytes turn out not to be an animation, this picture
    // stays.
    if (animated) {
        m_picture = decode(m_encodedData, QString());
        m_naturalSize = m_picture.size();
    } else {
        decodeForDisplay(QString());
    }
    if (!naturalSize().isEmpty())
        setFrameSize(naturalSize());
    if (animated) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(m_encodedData);
        startMovie(std::move(buffer));
    }
}

Image::Image(const Image &other)
    : Container(other)
    , m_picture(other.m_picture)
    , m_naturalSize(other.m_naturalSize)
    , m_encodedData(other.m_encodedData)
    , m_format(other.m_format)
    , m_source(other.m_source)
    , m_keptEntry(other.m_keptEntry)
    , m_keptAnimated(other.m_keptAnimated)
{
    // A copy made while the original still decodes decodes for itself.
    if (other.isDecoding())
        decodeForDisplay(m_format);
    // The copy plays through a buffer and movie of its own, from the start: a QBuffer has a single
    // read position, which two movies cannot share.
    if (other.m_movieBuffer) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(other.m_movieBuffer->data());
        startMovie(std::move(buffer));
    }
}

Image::~Image()
{
    // The watcher has no parent, so it has to be deleted here.
    cancelDecode();
    stopMovie();
}

void Image::stopMovie()
{
    if (m_movie) {
        m_movie->stop();
        // Without the disconnect an update still on its way could put a frame over a picture set
        // later.
        disconnect(m_movie.get(), nullptr, this, nullptr);
    }
    // The movie goes before the buffer, because it reads through a plain pointer to it.
    m_movie.reset();
    m_movieBuffer.reset();
}

// Gives the upper-case suffix that serves as decoding hint and as suffix of the saved entry; empty
// when there is none.
QString Image::formatOf(const QString &source)
{
    if (source.isEmpty())
        return QString();
    QString name = source;
    // An address: only its path names a file (not "?x=1", not the host).
    const QUrl url(source);
    // A scheme of one letter is a Windows drive: "C:/pics/a.png" parses as a URL with the scheme
    // "c" and has to be treated as a path.
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1 && !url.isLocalFile())
        name = url.path();
    else if (url.isLocalFile())
        name = url.toLocalFile();
    // A local file name may itself hold "?" or "#", so the cut is made only when no such file
    // exists: "photo.jpg?x=1" becomes "photo.jpg" unless a file has exactly that longer name.
    const int cut = name.indexOf(QRegExp(QStringLiteral("[?#]")));
    if (cut >= 0 && !QFileInfo::exists(name))
        name = name.left(cut);
    const QString suffix = fileSuffixUpper(name);
    // "example.com/pic" has no suffix of its own: the text after the last
    // dot must not reach into the path.
    return safeFileSuffix(suffix, false).toUpper();
}

ShapePtr Image::clone(bool deep)
{
    // The copy constructor takes over the picture, its bytes and the animation but no children;
    // those follow only in a deep clone.
    auto copy = std::make_shared<Image>(*this);
    if (deep)
        copy->copyChildren(*this);
    return copy;
}

QString Image::typeName() const
{
    return QStringLiteral("image");
}

bool Image::canFlip() const
{
    return true;
}

bool Image::storesPicture() const
{
    return true;
}

bool Image::needsOwnItem() const
{
    return true;
}

bool Image::clipsChildren() const
{
    return true;
}

int Image::controlButtonCount() const
{
    // The extra button is the annotation toggle at index 0, which paintDecorations draws first and
    // tap handles itself.
    return Container::controlButtonCount() + 1;
}

void Image::setPicture(const QPixmap &picture)
{
    // A picture given from outside is whole: its size is the natural one.
    cancelDecode();
    // The encoded bytes are left alone. A caller whose picture no longer matches them has to clear
    // them, as erase does, since save prefers the bytes to the pixmap.
    m_picture = picture;
    m_naturalSize = picture.size();
    update(true);
}

QSize Image::displayBox()
{
    if (displayBoxOverride().isValid())
        return displayBoxOverride();
    QSize box;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        // Each side grows on its own, in device pixels: screens of 1920 by 1080 and 1200 by 1600
        // give a box of 1920 by 1600, so a picture fitted to it is large enough for either.
        box = box.expandedTo(QSize(qCeil(screen->size().width() * ratio), qCeil(screen->size().height() * ratio)));
    }
    // Without a screen (no GUI application): a full HD board.
    return box.isEmpty() ? QSize(1920, 1080) : box;
}

void Image::setDisplayBox(QSize box)
{
    displayBoxOverride() = box;
}

QSize Image::naturalSize() const
{
    // While a movie has a frame, that frame's size counts. The pixmap's own size is the last
    // resort, as it can be a reduced one.
    if (m_movie && !m_movie->currentPixmap().isNull())
        return m_movie->currentPixmap().size();
    return m_naturalSize.isValid() ? m_naturalSize : m_picture.size();
}

bool Image::isReduced() const
{
    // Without encoded bytes there is nothing to decode larger, so such a picture counts as whole
    // whatever its size. A 4000 by 3000 photo held at 1440 by 1080 is reduced.
    return !m_movie && !m_picture.isNull() && !m_encodedData.isEmpty() && m_naturalSize.isValid()
        && (m_picture.width() < m_naturalSize.width() || m_picture.height() < m_naturalSize.height());
}

void Image::decodeForDisplay(const QString &hint, QSize box)
{
    // Both are cleared first, so a failure leaves a null picture. Callers that want to keep the
    // old one, such as ensureResolution and loadFromUrl, save it beforehand.
    m_picture = QPixmap();
    m_naturalSize = QSize();
    if (m_encodedData.isEmpty())
        return;
    if (!box.isValid())
        box = displayBox();
    QImage image;
    QSize full;
    // The hinted format first; a name that does not match the content (PNG
    // bytes under ".jpg") leaves the content to decide.
    const QByteArray hintFormat = hint.toLatin1();
    // Two passes at most: the hint, then null for detection by content. Without a hint the first
    // pass is already the null one and ends the loop. hintFormat is a named variable because its
    // characters must outlive the loop.
    for (const char *format : {hintFormat.isEmpty() ? nullptr : hintFormat.constData(), static_cast<const char *>(nullptr)}) {
        QByteArray bytes = m_encodedData; // shared, read only: no copy
        // A new buffer for each pass, so the second try reads from the first byte and not from
        // where the failed one stopped.
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return;
        image = decodePictureToFit(&buffer, box, format, &full);
        if (!image.isNull() || !format)
            break;
    }
    if (image.isNull()) {
        // A format that does not declare its size up front: decoded whole.
        image = decodePictureBytes(m_encodedData);
        full = image.size();
    }
    if (image.isNull())
        return;
    // The declared size is kept beside the reduced pixmap; isReduced and resolutionBox compare the
    // two.
    m_naturalSize = full.isValid() ? full : image.size();
    m_picture = QPixmap::fromImage(std::move(image));
}

bool Image::startBackgroundDecode()
{
    // The header alone, here: a size the limits refuse, or none declared,
    // is left to the decode now.
    QByteArray bytes = m_encodedData;
    QSize declared;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return false;
        declared = QImageReader(&buffer).size();
    }
    // The product is taken in 64 bits: 50000 by 50000 is 2.5 billion, more than the 2147483647 an
    // int holds. An empty size means that the header declares none.
    if (declared.isEmpty() || declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide
        || qint64(declared.width()) * declared.height() > kMaxPicturePixels)
        return false;
    // The size is known from here on, the pixels only when the job ends. Until then the picture is
    // null.
    m_naturalSize = declared;
    m_picture = QPixmap();
    startDecodeJob(displayBox(), false);
    return true;
}

void Image::startDecodeJob(QSize box, bool upgrade)
{
    // One job at a time: the three members below describe just the current one.
    cancelDecode();
    auto *watcher = new QFutureWatcher<QImage>;
    m_decoding = watcher;
    m_upgrading = upgrade;
    m_upgradeBox = upgrade ? box : QSize();
    // Connected before setFuture, so that even a job that ends at once is noticed. With `this` as
    // context the handler runs in this object's thread and not after its destruction.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        if (m_decoding != watcher)
            return;
        const bool upgrade = m_upgrading;
        // The job's state is cleared before anything is emitted, so a slot on pictureDecoded finds
        // no job running and may start another.
        m_decoding = nullptr;
        m_upgrading = false;
        m_upgradeBox = QSize();
        // The watcher is the sender of the signal being handled, so it is deleted later, not here;
        // its result can still be read on the next line.
        watcher->deleteLater();
        QImage image = watcher->result();
        if (upgrade) {
            // A larger picture for an enlarged frame; a failure keeps the
            // smaller one.
            if (image.width() > m_picture.width() || image.height() > m_picture.height()) {
                // The worker delivers a QImage and the pixmap is made here, because pixmaps belong
                // to the GUI thread.
                m_picture = QPixmap::fromImage(std::move(image));
                update(true);
                repaint();
            }
            return;
        }
        if (image.isNull()) {
            qWarning("Picture %s does not decode", qPrintable(m_source));
            emit pictureDecoded(false);
            return;
        }
        m_picture = QPixmap::fromImage(std::move(image));
        update(true);
        repaint();
        emit pictureDecoded(true);
    });
    QByteArray bytes = m_encodedData; // shared, read only: no copy
    // The lambda captures the bytes and the box by value and never `this`, so the worker can
    // outlive the image.
    watcher->setFuture(QtConcurrent::run([bytes, box]() mutable {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return QImage();
        return decodePictureToFit(&buffer, box);
    }));
}

void Image::cancelDecode()
{
    if (!m_decoding)
        return;
    // The worker finishes on its own; its result goes nowhere.
    QFutureWatcher<QImage> *watcher = m_decoding;
    m_decoding = nullptr;
    // The upgrade state goes with the job; otherwise requestResolution would take the dropped job
    // for a running one and start none.
    m_upgrading = false;
    m_upgradeBox = QSize();
    delete watcher;
}

// Gives the picture at full resolution for export and erasing. A reduced or still decoding picture
// is decoded anew at each call and not stored, so the call is costly for large photos. If that
// fails for a reduced picture, the smaller one is returned.
QPixmap Image::fullPicture() const
{
    if (isDecoding())
        return decode(m_encodedData, m_format);
    if (!isReduced())
        return m_picture;
    const QPixmap full = decode(m_encodedData, m_format);
    return full.isNull() ? m_picture : full;
}

// Works out how large to decode for a frame of `pixels` device pixels. An invalid size means that
// the present pixmap will do.
QSize Image::resolutionBox(QSize pixels) const
{
    if (!isReduced() || pixels.isEmpty())
        return QSize();
    if (m_picture.width() >= pixels.width() && m_picture.height() >= pixels.height())
        return QSize();
    // The scale that covers both sides (a stretched frame needs the larger),
    // with room to grow so that a pinch does not decode at every step; close
    // to the full size, the full size.
    const QSize natural = m_naturalSize;
    const double current = double(m_picture.width()) / natural.width();
    double scale = std::max(double(pixels.width()) / natural.width(), double(pixels.height()) / natural.height());
    // With 4000 by 2000 natural and 1000 by 500 held, the current scale is 0.25. A frame of 1200
    // by 600 needs 0.3, which is raised to 0.375 and gives 1500 by 750. A frame of 3000 by 1500
    // needs 0.75 and so gets the natural size.
    scale = std::max(scale, current * 1.5);
    return scale >= 0.75 ? natural : QSize(qCeil(natural.width() * scale), qCeil(natural.height() * scale));
}

// The blocking form, for a painting pass that has to have the pixels now; requestResolution is the
// form for the screen.
void Image::ensureResolution(QSize pixels)
{
    // A lesson saver's thread paints the thumbnail small; it never decodes.
    if (QThread::currentThread() != thread())
        return;
    const QSize box = resolutionBox(pixels);
    if (!box.isValid())
        return;
    // The picture is decoded on the spot below, so the result of a running upgrade is no longer
    // needed.
    if (m_upgrading)
        cancelDecode();
    const QPixmap previous = m_picture;
    const QSize previousNatural = m_naturalSize;
    decodeForDisplay(m_format, box);
    if (m_picture.isNull()) {
        // Undecodable now: keep showing what there was.
        m_picture = previous;
        m_naturalSize = previousNatural;
    }
}

void Image::requestResolution(QSize pixels)
{
    // Starting a job changes members and creates a watcher, which is left to the object's own
    // thread.
    if (QThread::currentThread() != thread())
        return;
    const QSize box = resolutionBox(pixels);
    if (!box.isValid())
        return;
    // One running for at least this box will do.
    if (m_upgrading && m_upgradeBox.width() >= box.width() && m_upgradeBox.height() >= box.height())
        return;
    // A smaller running upgrade is replaced: startDecodeJob cancels it first. The present picture
    // stays until the new one arrives.
    startDecodeJob(box, true);
}

// Decodes at full size, unlike decodeForDisplay, and changes no member. The result is null for
// empty or undecodable bytes.
QPixmap Image::decode(const QByteArray &bytes, const QString &hint) const
{
    if (bytes.isEmpty())
        return QPixmap();
    QImage image;
    if (!hint.isEmpty())
        image = decodePictureBytes(bytes, hint.toLatin1().constData());
    // A name that does not match the content (PNG bytes under ".jpg"): the
    // content decides.
    if (image.isNull())
        image = decodePictureBytes(bytes);
    return QPixmap::fromImage(image);
}

// --- Painting -------------------------------------------------------------------

void Image::paintContent(QPainter *painter)
{
    if (isDecoding()) {
        // Where the photo lands, until its pixels are there.
        painter->fillRect(boundingRect(), QColor(128, 128, 128, 60));
        return;
    }
    if (m_picture.isNull())
        return;
    const QRectF b = boundingRect();
    // This only starts a job. The present pixmap is drawn stretched below, and the job's end
    // repaints with the sharper one.
    requestResolution(drawnSize(b.size(), painter->deviceTransform()).toSize());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(b, m_picture, QRectF(m_picture.rect()));
    painter->restore();
}

void Image::paint(QPainter *painter)
{
    // With a QML item the scene shows the picture; paint it directly for
    // exports and when there is no item.
    if (Tool::isExporting() || !existingQuickItem()) {
        const QRectF b = boundingRect();
        if (b.width() < 5 || b.height() < 5)
            return;
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // The turn is set before the flip, so the picture is mirrored along its own axes and then
        // turned.
        if (angle() != 0)
            rotatePainter(painter, angle(), b.center().x(), b.center().y());
        if (isFlippedX() || isFlippedY()) {
            // Moving the centre to the origin and back mirrors the picture in place: with the
            // centre at x = 100, a point at 90 lands at 110.
            painter->translate(b.center());
            painter->scale(isFlippedX() ? -1 : 1, isFlippedY() ? -1 : 1);
            painter->translate(-b.center());
        }
        // A negative alpha leaves the opacity as it is. Otherwise it multiplies what the painter
        // already has: 51 of 255 on a painter at 0.5 gives 0.1.
        if (alpha() >= 0)
            painter->setOpacity(painter->opacity() * alpha() / 255.0);
        if (!m_picture.isNull()) {
            // An export has no later repaint to bring in more pixels, so this pass waits for the
            // decode. The painter's transform is complete by now and gives the size really drawn.
            ensureResolution(drawnSize(b.size(), painter->deviceTransform()).toSize());
            painter->drawPixmap(b.toRect(), m_picture, m_picture.rect());
        }
        painter->restore();
    }
    Container::paint(painter);
}

void Image::paintDecorations(QPainter *painter)
{
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    // The buttons turn with the frame, about its centre.
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    const QRectF first = controlButtonRect();
    Canvas *view = canvas();
    const bool annotating = view && view->focusedContainer().get() == this;
    drawIcon(painter, annotating ? ctSolidLineGreenIcon : ctSolidLineIcon, first);
    // The remaining buttons start one button and one margin to the right of the annotation toggle.
    paintControlButtons(painter, int(first.left()) + controlButtonSize() + controlButtonMargin(), int(first.top()));
    painter->restore();
}

bool Image::tap(QPointF point, ShapePtr self)
{
    (void)self;
    const int index = controlButtonAt(point, controlButtonCount());
    // False leaves the tap unhandled; a tap on a button returns true.
    if (index < 0)
        return false;
    if (index == 0)
        toggleAnnotationMode();
    else
        activateControlButton(index);
    return true;
}

QList<CommandBarButton *> Image::contextButtons()
{
    QList<CommandBarButton *> buttons;
    ShapeHost *c = host();
    // A null button, when the hook makes none, is left out of the list.
    if (CommandBarButton *button = ShapeHooks::makeToggleButton(
            QStringLiteral("ctSolidLine"), c ? c->widget() : nullptr, [this] { toggleAnnotationMode(); },
            QStringLiteral("green"), [this] {
                Canvas *view = canvas();
                return view && view->focusedContainer().get() == this;
            }))
        buttons.append(button);
    buttons.append(Container::contextButtons());
    return buttons;
}

// Gives the full picture with its flips applied to the pixels. The frame's rotation and alpha are
// not part of the result.
QPixmap Image::toPixmap()
{
    const QPixmap full = fullPicture();
    if (isFlippedX() || isFlippedY())
        return QPixmap::fromImage(full.toImage().mirrored(isFlippedX(), isFlippedY()));
    return full.copy();
}

void Image::requestPixmap(QSize, std::function<void(QPixmap)> callback)
{
    // The callback runs before this returns, with the full picture whatever size was asked for.
    if (callback)
        callback(toPixmap());
}

// --- Animation and fitting --------------------------------------------------------

bool Image::startMovie(std::unique_ptr<QBuffer> buffer)
{
    // The old movie ends even when the new buffer turns out to be no animation.
    stopMovie();
    if (!buffer)
        return false;
    if (!buffer->isOpen())
        buffer->open(QIODevice::ReadOnly);
    // The movie keeps a plain pointer to the buffer. Moving the unique_ptr into m_movieBuffer
    // later does not move the QBuffer itself, so that pointer stays good.
    auto movie = std::make_unique<QMovie>(buffer.get(), QByteArray());
    movie->setCacheMode(QMovie::CacheAll);
    if (!movie->isValid() || movie->frameCount() == 0) {
        // Not an animation: the picture stays as it was.
        return false;
    }
    m_movieBuffer = std::move(buffer);
    m_movie = std::move(movie);
    connect(m_movie.get(), &QMovie::updated, this, [this] {
        if (!m_movie)
            return;
        // Each frame becomes the picture, so painting and fullPicture need no separate path for
        // animations.
        setPicture(m_movie->currentPixmap());
        repaint();
    });
    m_movie->start();
    return true;
}

void Image::scaleToFit(QSize box)
{
    const QSize natural = naturalSize();
    if (natural.isEmpty() || box.isEmpty())
        return;
    // The aspect ratio is kept and small pictures grow too: 4000 by 3000 in a box of 800 by 800
    // gives 800 by 600, and 100 by 50 gives 800 by 400.
    setFrameSize(QSizeF(natural.scaled(box, Qt::KeepAspectRatio)));
    if (existingQuickItem())
        updateQuickItem(false);
}

void Image::setUrlFetcher(UrlFetcher fetcher)
{
    urlFetcher() = std::move(fetcher);
}

void Image::loadFromUrl(const QUrl &url)
{
    if (!urlFetcher()) {
        qWarning("Picture download: no fetcher installed for %s", qPrintable(url.toDisplayString()));
        return;
    }
    // The download may end after the shape is gone; the QPointer is null then and the reply is
    // dropped.
    QPointer<Image> self(this);
    urlFetcher()(url, this, [self, url](QByteArray body) {
        if (!self)
            return;
        if (!body.isEmpty()) {
            // decodeForDisplay overwrites the picture and its size, so all three values are set
            // aside and put back when the body is not a picture.
            const QPixmap previous = self->m_picture;
            const QSize previousNatural = self->m_naturalSize;
            const QByteArray previousData = self->m_encodedData;
            self->m_encodedData = body;
            self->decodeForDisplay(QString());
            if (!self->m_picture.isNull()) {
                // Cancelled only after success: a job on the old bytes would otherwise put the old
                // picture over the new one. After a failed download it may go on.
                self->cancelDecode();
                self->m_format = formatOf(url.toString());
                self->m_source = url.toString();
                self->update(true);
            } else {
                self->m_picture = previous;
                self->m_naturalSize = previousNatural;
                self->m_encodedData = previousData;
            }
        }
        self->repaint();
    });
}

// --- Saving -----------------------------------------------------------------------

void Image::save(QJsonObject &json, ArchiveContext *archive)
{
    Container::save(json, archive);
    if (!storesPicture())
        return;
    ArchiveContext *context = archive;
    if (!context || context->mode() != ArchiveContext::Mode::Writing)
        return;
    // The kept entry counts only while nothing has replaced the picture; a new pixmap, new bytes
    // or a movie is saved instead.
    if (m_keptEntry && m_picture.isNull() && m_encodedData.isEmpty() && !m_movie) {
        // Refused when the lesson was read: its bytes go over as they are.
        const QString kept = m_keptEntry->location().name;
        const QString ext = formatOf(kept).toLower();
        // The archive's counter is shared by the pictures written to it, which keeps their entry
        // names apart.
        const int n = context->imageEntryCount++;
        const QString name = m_keptAnimated ? QStringLiteral("image%1.gif").arg(n)
                                            : QStringLiteral("image%1.%2").arg(n).arg(ext.isEmpty() ? QStringLiteral("png") : ext);
        if (m_keptAnimated)
            json.insert(QStringLiteral("animated"), true);
        json.insert(QStringLiteral("image"), name);
        context->writeKeptEntry(m_keptEntry, name, tr("The picture “%1”").arg(kept));
        return;
    }
    if (m_movie && m_movieBuffer) {
        json.insert(QStringLiteral("animated"), true);
        const QString name = QStringLiteral("image%1.gif").arg(context->imageEntryCount++);
        json.insert(QStringLiteral("image"), name);
        // An animation is stored from the movie's buffer, since m_picture is just the frame now
        // shown.
        context->writeEntry(name, m_movieBuffer->data(), 0, ArchiveContext::kMaxImageEntrySize);
        return;
    }
    // Bytes are stored as they came, under their own suffix; a picture
    // without bytes is stored as PNG and named so.
    const bool keepsBytes = !m_encodedData.isEmpty() && !m_format.isEmpty();
    const QString ext = keepsBytes ? m_format.toLower() : QStringLiteral("png");
    const QString name = QStringLiteral("image%1.%2").arg(context->imageEntryCount++).arg(ext);
    json.insert(QStringLiteral("image"), name);
    const QByteArray bytes = keepsBytes ? m_encodedData : pixmapToBytes(m_picture, "PNG");
    context->writeEntry(name, bytes, 0, ArchiveContext::kMaxImageEntrySize);
}

void Image::load(const QJsonObject &json, ArchiveContext *archive)
{
    Container::load(json, archive);
    if (!storesPicture())
        return;
    const QString name = json.value(QStringLiteral("image")).toString();
    const bool animated = json.value(QStringLiteral("animated")).toBool(false);
    ArchiveContext *context = archive;
    // The shape may already show something, so jobs, movie, bytes and kept entry all go before the
    // new state is read.
    cancelDecode();
    stopMovie();
    m_encodedData.clear();
    m_picture = QPixmap();
    m_naturalSize = QSize();
    m_format = formatOf(name);
    m_keptEntry.reset();
    m_keptAnimated = false;
    const bool reading = context && context->mode() == ArchiveContext::Mode::Reading && !name.isEmpty();
    // Stays empty as long as all goes well. The first reason found is kept: a failed read is not
    // overwritten by the decoding error that follows from it.
    QString why;
    if (reading && !context->readEntry(name, &m_encodedData, ArchiveContext::kMaxImageEntrySize))
        why = ArchiveContext::describe(context->readFailure());
    if (animated) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(m_encodedData);
        if (!startMovie(std::move(buffer))) {
            qWarning("Picture %s is not a valid animation", qPrintable(name));
            if (why.isEmpty() && !m_encodedData.isEmpty())
                why = tr("It is damaged, or not an animation that can be shown.");
        }
    } else {
        decodeForDisplay(m_format);
        if (why.isEmpty() && m_picture.isNull() && !m_encodedData.isEmpty())
            why = pictureRefusal(m_encodedData);
    }
    if (reading && !why.isEmpty()) {
        // Kept as the package holds it (not in memory); saves copy it.
        m_keptEntry = context->keepEntry(name);
        m_keptAnimated = animated;
        // Empty bytes, with the picture null as well, are what makes save take its branch for the
        // kept entry.
        m_encodedData.clear();
        context->noteUnshown(tr("The picture “%1”").arg(name), why);
    }
    update(true);
}

void Image::loadLegacy(LegacyContentItem &item)
{
    Container::loadLegacy(item);
    cancelDecode();
    stopMovie();
    // New bytes come in only after the old job and movie have been stopped, so neither can write
    // over the picture decoded from them.
    m_encodedData = item.fileData;
    m_format = formatOf(item.filePath);
    m_source = item.filePath;
    decodeForDisplay(QString());
    if (!m_naturalSize.isEmpty())
        setFrameSize(m_naturalSize);
    update(true);
}

// --- Erasing ----------------------------------------------------------------------

std::optional<QList<ShapePtr>> Image::erase(QVector<QPointF> path, double width)
{
    // The base class erases first. Without a result from it a deep clone stands in, so the
    // picture's own pixels can still be erased; this shape itself stays unchanged.
    std::optional<QList<ShapePtr>> result = Container::erase(path, width);
    if (!result)
        result = QList<ShapePtr>{clone(true)};
    const QPixmap full = fullPicture();
    // An empty list leaves no copy to draw on, and a frame without width or height would divide by
    // zero in the scale below.
    if (result->isEmpty() || full.isNull() || frameSize().width() <= 0 || frameSize().height() <= 0)
        return result;
    auto copy = std::dynamic_pointer_cast<Image>(result->first());
    if (!copy)
        return result;

    // The erased copy keeps the picture's full resolution. Premultiplied: an
    // opaque photo (RGB32) converts without touching its pixels.
    QImage pixels = full.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRectF b = boundingRect();
    // Maps board points to picture pixels: turn back, move the frame's corner to the origin,
    // scale. With an unturned 400 by 300 frame at (100, 100) and a picture of 1600 by 1200, the
    // point (200, 175) becomes (100, 75) and then (400, 300).
    QTransform transform = rotationTransform(-angle(), b.center().x(), b.center().y());
    transform *= QTransform::fromTranslate(-b.left(), -b.top());
    transform *= QTransform::fromScale(pixels.width() / frameSize().width(), pixels.height() / frameSize().height());
    // A flipped picture is stored unflipped, so the path is mirrored about the picture's centre: x
    // = 400 becomes 1200 in a width of 1600.
    if (isFlippedX() || isFlippedY()) {
        transform *= QTransform::fromTranslate(-pixels.width() / 2.0, -pixels.height() / 2.0);
        transform *= QTransform::fromScale(isFlippedX() ? -1 : 1, isFlippedY() ? -1 : 1);
        transform *= QTransform::fromTranslate(pixels.width() / 2.0, pixels.height() / 2.0);
    }
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transform);
    // Clear makes the covered pixels transparent; the pen's colour plays no part.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // The width is in board units and scales with the transform: 10 becomes 40 pixels when the
    // picture has four pixels to a unit.
    painter.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A polyline needs two points, so a single touch is drawn as a point, which the round cap
    // makes a dot.
    if (path.size() == 1)
        painter.drawPoint(path.first());
    else
        painter.drawPolyline(path.constData(), path.size());
    painter.end();

    // A running movie would replace the erased picture with its next frame, and bytes left in
    // place would make save write the picture as it was before erasing. Without them it is stored
    // as PNG, which keeps the transparency.
    copy->stopMovie();
    copy->m_encodedData.clear();
    copy->m_format.clear();
    copy->setPicture(QPixmap::fromImage(pixels));
    return result;
}

namespace {
// Registers at static initialisation, under the same name that typeName returns. The new shape
// starts with a null picture.
[[maybe_unused]] const ShapeFactory::Registration imageRegistration(QStringLiteral("image"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Image>(QPixmap(), p);
});
// Pictures taken out of a capture stack are images.
[[maybe_unused]] const bool pictureMakerRegistered = [] {
    ShapeFactory::registerPictureMaker([](QPixmap picture, QObject *parent) -> std::shared_ptr<FramedShape> {
        return std::make_shared<Image>(std::move(picture), parent);
    });
    return true;
}();
} // namespace
