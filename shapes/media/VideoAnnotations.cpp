// Video: annotation mode from its controls, bookmarks of annotated moments
// and their strip of thumbnails under the video.

#include "shapes/media/Video.h"

#include "app/StyleConstants.h"
#include "canvas/Canvas.h"
#include "shapes/media/VideoBookmarkCommand.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "ui/SvgPainting.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QQuickItem>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// --- Playback seam ---------------------------------------------------------------------------

bool Video::hasPlayback() const
{
    return m_player != nullptr;
}

bool Video::isPlaying() const
{
    return m_player && m_player->state() == Vlc::Playing;
}

// Gives 0 without a player, the same as at the very start of a video, so code that must tell the
// two apart asks hasPlayback() first.
int Video::playbackTime() const
{
    return m_player ? m_player->time() : 0;
}

// Flips between paused and playing, so a caller that wants a pause checks isPlaying() first, as
// toggleAnnotationMode does.
void Video::pausePlayback()
{
    if (m_player)
        m_player->togglePause();
}

// Pauses as well as seeks, unlike seekTo; undo and redo reach it through applyBookmarkState.
void Video::seekPaused(int time)
{
    if (!m_player)
        return;
    m_player->pause();
    m_player->setTime(time);
}

void Video::seekTo(int time)
{
    if (m_player)
        m_player->setTime(time);
}

// --- Annotation mode -------------------------------------------------------------------------

void Video::toggleAnnotationMode(ContainerPtr sharedPtr, bool togglePause, bool clearStrokes, int dashStyle)
{
    if (!hasPlayback())
        return;
    // Taken before the mode changes and before any clearing, so that a bookmark made below holds
    // the strokes present when the call began.
    const QList<ShapePtr> kept = children();
    auto self = std::dynamic_pointer_cast<Video>(sharedPtr);
    std::shared_ptr<VideoBookmarkCommand> command;
    bool toggling = false;
    if (Canvas *c = canvas()) {
        // With the canvas at style 0, a call with 2 enters the mode, saves 0 and sets 2. A second
        // call with 2 leaves it and puts 0 back, while a call with 3 only changes the style and
        // keeps the mode.
        const bool entering = c->focusedContainer() != sharedPtr;
        int style = dashStyle;
        if (entering) {
            toggling = true;
            m_savedDashStyle = c->dashStyle();
        } else if (dashStyle == c->dashStyle()) {
            toggling = true;
            style = m_savedDashStyle;
        }
        c->setDashStyle(style);
        if (toggling && self) {
            // Must be made before the canvas toggles, because its constructor captures the state
            // that undo returns to. It is appended half filled: the time and the after state are
            // set further down through the shared pointer.
            command = std::make_shared<VideoBookmarkCommand>(self);
            if (CommandPtr annotate = c->toggleAnnotationMode(sharedPtr))
                annotate->append(command);
        }
        c->updateShape(this);
    }
    // A mere change of style, or a video without a canvas, ends here with no pause, bookmark or
    // clearing.
    if (!toggling)
        return;
    if (togglePause && isPlaying())
        pausePlayback();
    // libvlc answers -1 while it knows no time yet: that moment is the start,
    // and -1 would read as "no seek" on undo.
    const int time = std::max(0, playbackTime());
    if (command)
        command->setTime(time);
    // Has to run after the strokes are cleared, or the after state would still hold them.
    // storeBookmark calls it on success; when that returns false it has not been called, so it is
    // called here instead.
    auto finish = [command] {
        if (command)
            command->captureAfter();
    };
    if (sportControlsOn()) {
        if (!storeBookmark(clearStrokes, kept, time, finish))
            finish();
        return;
    }
    if (clearStrokes)
        clearAnnotations();
    // No bookmark counts as shown any more, so positionChanged can put up the strokes of a near
    // one again.
    m_currentBookmarkTime = -1;
    finish();
}

// --- Bookmarks -------------------------------------------------------------------------------

bool Video::storeBookmark(bool clearStrokes, const QList<ShapePtr> &strokes, int time, std::function<void()> done)
{
    // Both false returns come before any bookmark or stroke is touched, and without calling done.
    if (!hasPlayback() || !existingQuickItem())
        return false;
    const QImage image = grabImage();
    if (image.isNull())
        return false;
    VideoBookmark bookmark;
    bookmark.time = time;
    bookmark.frame = QPixmap::fromImage(image);
    bookmark.annotatedFrame = QPixmap::fromImage(image.copy());
    // The strokes go onto a separate picture, so bookmark.frame stays without them.
    paintAnnotationsInto(bookmark.annotatedFrame);
    bookmark.annotations = strokes;
    // A bookmark already stored at the same millisecond is replaced.
    m_bookmarks.insert(time, bookmark);
    if (adornerItem())
        updateAdorner();
    else
        ensureAdorner(true);
    repaint();
    // Counts the new bookmark as shown. Otherwise the next positionChanged near it would bring
    // back the strokes cleared below.
    m_currentBookmarkTime = time;
    if (clearStrokes)
        clearAnnotations();
    // Called last, so that the undo step's after state has both the new bookmark and the cleared
    // strokes.
    if (done)
        done();
    return true;
}

// A strip that fits the video's width goes back to offset 0; without that, a scrolled strip could
// stay shifted after bookmarks are removed.
void Video::refreshStrip()
{
    if (bookmarkStripWidth() <= boundingRect().width())
        m_scrollOffset = 0;
    updateAdorner();
}

void Video::showStrokes(const QList<ShapePtr> &strokes)
{
    clearAnnotations();
    for (const ShapePtr &stroke : strokes) {
        if (stroke)
            addChild(stroke, true);
    }
}

// The bookmarks and strip are replaced in any case. A negative time leaves playback and the
// current strokes alone, which is what undoing a removed bookmark relies on.
void Video::applyBookmarkState(const VideoBookmarks &bookmarks, const QList<ShapePtr> &strokes, int time)
{
    m_bookmarks = bookmarks;
    refreshStrip();
    if (time < 0 || !hasPlayback())
        return;
    seekPaused(time);
    showStrokes(strokes);
}

// Ignores its argument and asks the player for the time in milliseconds, so it can also be called
// by hand, as tapStrip does.
void Video::positionChanged(float)
{
    if (!hasPlayback() || m_bookmarks.isEmpty())
        return;
    const int t = playbackTime();
    auto nearest = m_bookmarks.cbegin();
    for (auto it = m_bookmarks.cbegin(); it != m_bookmarks.cend(); ++it) {
        // The strict comparison gives a tie to the earlier bookmark: at 2000 with bookmarks at
        // 1000 and 3000, the one at 1000 stays nearest.
        if (std::abs(it.key() - t) < std::abs(nearest.key() - t))
            nearest = it;
    }
    // A bookmark's strokes show within one second on either side of it, a distance of exactly 1000
    // included; further away the video has none.
    if (std::abs(nearest.key() - t) > 1000) {
        if (!children().isEmpty())
            clearAnnotations();
        return;
    }
    // Without this test the same strokes would be removed and added again at each position report.
    if (nearest.key() == m_currentBookmarkTime)
        return;
    showStrokes(nearest->annotations);
    m_currentBookmarkTime = nearest.key();
}

// Thumbnails are 4:3, so with a stripHeight of 60 three bookmarks take 3 * 80 = 240.
double Video::bookmarkStripWidth() const
{
    return m_bookmarks.size() * stripHeight * 4 / 3;
}

// The index counts bookmarks in time order, and the rectangle is that of the unrotated video. With
// stripHeight 60, left edge 100 and offset -80, index 2 starts at 100 - 80 + 160 = 180.
QRectF Video::bookmarkRect(int index) const
{
    const QRectF b = boundingRect();
    const double w = stripHeight * 4 / 3;
    return QRectF(b.left() + m_scrollOffset + index * w, b.bottom(), w, stripHeight);
}

// Minutes and seconds, rounded down: 75400 gives "01:15". Hours are not split off, so 3725000
// gives "62:05".
QString Video::bookmarkLabel(int time)
{
    const int seconds = time / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Returns the time of the bookmark under the point, or -1 on a miss, when *onDelete is left as it
// was. The point is first turned back by the video's angle, since bookmarkRect knows no rotation.
int Video::bookmarkAt(QPointF point, bool *onDelete) const
{
    const QRectF b = boundingRect();
    const QPointF p = angle() != 0 ? rotationTransform(-angle(), b.center().x(), b.center().y()).map(point) : point;
    int index = 0;
    for (auto it = m_bookmarks.cbegin(); it != m_bookmarks.cend(); ++it, ++index) {
        const QRectF r = bookmarkRect(index);
        if (!r.contains(p))
            continue;
        // The touch area is larger than the painted mark: half the thumbnail's height against two
        // fifths, so 30 against 24 at height 60.
        const double side = r.height() / 2;
        if (onDelete)
            *onDelete = QRectF(r.right() - side, r.top(), side, side).contains(p);
        return it.key();
    }
    return -1;
}

bool Video::tapStrip(QPointF point, ShapePtr self)
{
    bool onDelete = false;
    const int t = bookmarkAt(point, &onDelete);
    if (t < 0)
        return false;
    if (onDelete) {
        Canvas *c = canvas();
        std::shared_ptr<VideoBookmarkCommand> command;
        // Made before the removal to capture the bookmark being deleted. Its time stays -1, so
        // undo and redo do not seek.
        if (c)
            command = std::make_shared<VideoBookmarkCommand>(std::dynamic_pointer_cast<Video>(self));
        m_bookmarks.remove(t);
        refreshStrip();
        repaint();
        if (c) {
            command->captureAfter();
            c->pushCommand(command);
        }
        return true;
    }
    // Forgetting the shown bookmark first lets positionChanged put its strokes up again even if it
    // was the last one shown.
    m_currentBookmarkTime = -1;
    seekTo(t);
    positionChanged(0);
    return true;
}

// --- Geometry and painting -------------------------------------------------------------------

QRectF Video::frameRect() const
{
    QRectF f = MediaPlayer::frameRect();
    const double bottom = boundingRect().bottom();
    // The strip lies below the video's bounds, so the frame has to grow downwards by its height
    // while there are bookmarks.
    if (!m_bookmarks.isEmpty() && f.bottom() < bottom + stripHeight)
        f.setBottom(bottom + stripHeight);
    return f;
}

void Video::paintAdorner(QPainter *painter)
{
    MediaPlayer::paintAdorner(painter);
    if (m_bookmarks.isEmpty())
        return;
    painter->save();
    QFont font(uiFontFamily);
    // A pixel size must be above zero, hence the lower limit of 1.
    font.setPixelSize(std::max(1, int(stripHeight / 4)));
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    int index = 0;
    for (auto it = m_bookmarks.cbegin(); it != m_bookmarks.cend(); ++it, ++index) {
        const QRectF r = bookmarkRect(index);
        drawPixmapInRect(painter, it->frame, r, true);
        drawPixmapInRect(painter, it->annotatedFrame, r, true);

        const double d = r.height() * 2 / 5;
        const QRectF mark(r.right() - d, r.top(), d, d);
        painter->setPen(QPen(Qt::white, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(mark);
        // The cross takes the middle third of the circle: for d = 24 it is 8 by 8.
        const QRectF cross = mark.adjusted(d / 3, d / 3, -d / 3, -d / 3);
        painter->drawLine(cross.topLeft(), cross.bottomRight());
        painter->drawLine(cross.topRight(), cross.bottomLeft());

        const QString label = bookmarkLabel(it.key());
        const QSizeF extent = metrics.size(Qt::TextSingleLine, label);
        painter->fillRect(QRectF(r.left(), r.bottom() - extent.height(), extent.width(), extent.height()),
                          QColor(255, 255, 255, 120));
        painter->setPen(Qt::black);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignBottom, label);
    }
    painter->restore();
}

// The base call gets the strokes that are children now. Those held only by bookmarks are moved
// here, or they would reappear at the video's old place; skipping children() keeps the shown ones
// from a second move.
void Video::moveBy(double dx, double dy)
{
    MediaPlayer::moveBy(dx, dy);
    for (const VideoBookmark &bookmark : qAsConst(m_bookmarks))
        for (const ShapePtr &stroke : bookmark.annotations)
            if (stroke && !children().contains(stroke))
                stroke->moveBy(dx, dy);
}

// Turns the hidden bookmark strokes about the same centre as the video, with the same exclusion as
// in moveBy.
void Video::rotateBy(double angle, double cx, double cy)
{
    MediaPlayer::rotateBy(angle, cx, cy);
    for (const VideoBookmark &bookmark : qAsConst(m_bookmarks))
        for (const ShapePtr &stroke : bookmark.annotations)
            if (stroke && !children().contains(stroke))
                stroke->rotateBy(angle, cx, cy);
}

// Hidden bookmark strokes take the same factor and centre as the video, so they still fit the
// picture when shown again.
void Video::scaleBy(double factor, double cx, double cy)
{
    MediaPlayer::scaleBy(factor, cx, cy);
    for (const VideoBookmark &bookmark : qAsConst(m_bookmarks))
        for (const ShapePtr &stroke : bookmark.annotations)
            if (stroke && !children().contains(stroke))
                stroke->scaleBy(factor, cx, cy);
}
