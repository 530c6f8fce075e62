#include "instruments/VideoMagnifier.h"

#include "instruments/MagnifierPicture.h"

#include "document/ToolOwner.h"
#include "canvas/Canvas.h"
#include "document/ArchiveContext.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "shapes/media/VlcQmlVideoOutput.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace {

QString newMagnifierId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

VideoMagnifier::VideoMagnifier(QObject *parent)
    : FramedShape(parent)
{
    // The id pairs a free magnifier saved on the page with its video's copy.
    setId(newMagnifierId());
    setFrameSize(QSizeF(160, 160));
    setCenter(QPointF(320, 320));
}

VideoMagnifier::VideoMagnifier(const VideoMagnifier &other)
    : FramedShape(other)
    , m_videoScale(other.m_videoScale)
    , m_childShape(other.m_childShape)
    , m_videoSize(other.m_videoSize)
    , m_videoRotation(other.m_videoRotation)
    , m_videoCenter(other.m_videoCenter)
{
    setId(other.id());
}

ShapePtr VideoMagnifier::clone(bool deep)
{
    // Page copies and the snapshot a save writes from are deep: they keep the
    // frame and the id that pairs a free magnifier with its video's copy. The
    // source stays with the live magnifier.
    if (deep)
        return std::make_shared<VideoMagnifier>(*this);
    return std::make_shared<VideoMagnifier>(parent());
}

QString VideoMagnifier::typeName() const
{
    return QStringLiteral("videoMagnifier");
}

bool VideoMagnifier::canGoFullScreen() const
{
    return false;
}

bool VideoMagnifier::needsOwnItem() const
{
    return true;
}

QQuickItem *VideoMagnifier::createQuickItem()
{
    auto *c = qobject_cast<Canvas *>(ToolOwner::viewOf(this));
    QQmlContext *context = c ? c->rootContext() : nullptr;
    if (!context)
        return nullptr;
    VlcQmlVideoOutput::registerQmlType();
    MagnifierPicture::registerQmlType();
    QQmlComponent component(context->engine(), QUrl(QStringLiteral("qrc:/VideoMagnifier.qml")));
    QObject *object = component.create();
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        if (component.isError())
            qWarning() << "VideoMagnifier: the magnifier component cannot be made:" << component.errorString();
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    if (auto *output = item->property("output").value<VlcQmlVideoOutput *>())
        output->setSource(m_source);
    // A magnifier already free on the page (taken out or read from a lesson)
    // shows the video from outside from its first frame.
    item->setProperty("isChildShape", m_childShape);
    item->setProperty("videoScale", m_videoScale);
    item->setProperty("videoCenterX", m_videoCenter.x());
    item->setProperty("videoCenterY", m_videoCenter.y());
    item->setProperty("videoRotation", m_videoRotation);
    item->setProperty("videoWidth", m_videoSize.isValid() ? m_videoSize.width() : -1.0);
    item->setProperty("videoHeight", m_videoSize.isValid() ? m_videoSize.height() : -1.0);
    return item;
}

QQuickItem *VideoMagnifier::quickItem()
{
    if (!existingQuickItem()) {
        QQuickItem *item = createQuickItem();
        if (!item)
            return nullptr;
        adoptQuickItem(item);
        initQuickItem();
        updateQuickItem(true);
    }
    return existingQuickItem();
}

void VideoMagnifier::setSource(VlcQmlSource *source)
{
    m_source = source;
}

void VideoMagnifier::setVideoScale(double scale)
{
    m_videoScale = scale;
}

void VideoMagnifier::setChildShape(bool childShape)
{
    if (childShape == m_childShape)
        return;
    m_childShape = childShape;
    if (QQuickItem *item = existingQuickItem())
        item->setProperty("isChildShape", childShape);
}

void VideoMagnifier::setVideoSize(QSizeF size)
{
    if (qFuzzyCompare(size.width(), m_videoSize.width()) && qFuzzyCompare(size.height(), m_videoSize.height()))
        return;
    m_videoSize = size;
    if (QQuickItem *item = existingQuickItem()) {
        item->setProperty("videoWidth", size.width());
        item->setProperty("videoHeight", size.height());
    }
}

void VideoMagnifier::setVideoCenter(QPointF centre)
{
    if (qFuzzyCompare(centre.x(), m_videoCenter.x()) && qFuzzyCompare(centre.y(), m_videoCenter.y()))
        return;
    m_videoCenter = centre;
    if (QQuickItem *item = existingQuickItem()) {
        item->setProperty("videoCenterX", centre.x());
        item->setProperty("videoCenterY", centre.y());
    }
}

void VideoMagnifier::setVideoRotation(double rotation)
{
    if (rotation == m_videoRotation)
        return;
    m_videoRotation = rotation;
    if (QQuickItem *item = existingQuickItem())
        item->setProperty("videoRotation", rotation);
}

namespace {

/// The magnifiers the shape factory made, with the lesson read that loaded
/// them: a video reading its "magnifier" entry makes its magnifier by type
/// name, like the page reader does for the page's entry.
struct MadeMagnifier {
    std::weak_ptr<VideoMagnifier> magnifier;
    const ArchiveContext *read = nullptr;
    /// Taken for a page entry already.
    bool bound = false;
};

std::vector<MadeMagnifier> &madeMagnifiers()
{
    static std::vector<MadeMagnifier> made;
    return made;
}

std::shared_ptr<VideoMagnifier> makeMagnifier(QObject *parent)
{
    auto &made = madeMagnifiers();
    made.erase(std::remove_if(made.begin(), made.end(), [](const MadeMagnifier &m) { return m.magnifier.expired(); }),
               made.end());
    auto magnifier = std::make_shared<VideoMagnifier>(parent);
    made.push_back({magnifier});
    return magnifier;
}

} // namespace

void VideoMagnifier::load(const QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::load(json, archive);
    for (MadeMagnifier &made : madeMagnifiers()) {
        if (made.magnifier.lock().get() == this)
            made.read = archive;
    }
}

void VideoMagnifier::resolveReferences(ShapePtr self, Page *page, ArchiveContext *archive)
{
    // A free magnifier is saved twice: here on the page and under its video's
    // "magnifier". The video of this page has made its copy again in the same
    // read (same id, same parent, not on the page); that one, fed by the
    // video, takes this entry's place and geometry, and this entry goes.
    const ArchiveContext *read = archive;
    if (!read || !page || id().isEmpty())
        return;
    const int index = page->shapes().indexOf(self);
    if (index < 0)
        return;
    // The latest first: the video of this page was read after those of the
    // pages before it (whose copies may share the id after a page copy).
    auto &made = madeMagnifiers();
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        std::shared_ptr<VideoMagnifier> magnifier = it->magnifier.lock();
        if (!magnifier || it->read != read || it->bound || magnifier == self || magnifier->id() != id()
            || magnifier->parent() != parent() || page->findShape(magnifier.get()))
            continue;
        it->bound = true;
        magnifier->setChildShape(false);
        magnifier->setSize(frameSize());
        magnifier->setCenter(center());
        magnifier->setAngle(angle());
        page->removeShapeAt(index);
        page->insertShape(index, magnifier);
        return;
    }
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("videoMagnifier"), [](QObject *p) -> ShapePtr {
    return makeMagnifier(p);
});

} // namespace
