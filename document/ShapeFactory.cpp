/*
 * Keeps the process-wide tables that turn a type name into a new shape, and the single callbacks
 * that make pictures, file shapes, media shapes and instruments. The callbacks are installed from
 * outside and looked up at each call, so an empty one gives null. Shapes made by type name get the
 * static canvas as parent, while file and media shapes get the canvas of the ShapeFactory instance
 * that was asked. That instance also tracks downloads: beginDownload() and endDownload() work as a
 * pair, and cancelDownloads() clears the tracking and sets a flag that stays set.
 */
#include "document/ShapeFactory.h"

#include "document/FramedShape.h"
#include "document/Instrument.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

#include <map>

namespace {

QPointer<QWidget> &factoryCanvas()
{
    static QPointer<QWidget> canvas;
    return canvas;
}

using ShapeTypes = std::map<QString, ShapeFactory::ShapeMaker>;

// The types of the Registration objects of the library.
ShapeTypes &builtInShapeTypes()
{
    // A local static is built at the first call, so the map exists even when a Registration object
    // in another source file runs before this file's own static objects.
    static ShapeTypes types;
    return types;
}

// The types added at run time by registerShapeType.
ShapeTypes &extraShapeTypes()
{
    static ShapeTypes types;
    return types;
}

ShapeFactory::PictureMaker &pictureMaker()
{
    static ShapeFactory::PictureMaker maker;
    return maker;
}

ShapeFactory::FileShapeMaker &fileShapeMaker()
{
    static ShapeFactory::FileShapeMaker maker;
    return maker;
}

ShapeFactory::MediaShapeMaker &mediaShapeMaker()
{
    static ShapeFactory::MediaShapeMaker maker;
    return maker;
}

} // namespace

void ShapeFactory::setFileShapeMaker(FileShapeMaker maker)
{
    fileShapeMaker() = std::move(maker);
}

void ShapeFactory::setMediaShapeMaker(MediaShapeMaker maker)
{
    mediaShapeMaker() = std::move(maker);
}

ShapePtr ShapeFactory::createShapeFromFile(const QString &path)
{
    if (!fileShapeMaker() || path.isEmpty())
        return nullptr;
    return fileShapeMaker()(path, m_canvas.data());
}

ShapePtr ShapeFactory::createShapeFromMedia(MediaDataPtr item, DownloadHandler *handler)
{
    if (!mediaShapeMaker() || !item)
        return nullptr;
    return mediaShapeMaker()(this, std::move(item), handler, m_canvas.data());
}

void ShapeFactory::beginDownload(DownloadHandler *handler)
{
    // The count covers downloads without a handler too; the list holds a handler once for each
    // download begun for it.
    ++m_runningDownloads;
    if (handler)
        m_pendingHandlers.append(handler);
}

void ShapeFactory::endDownload(DownloadHandler *handler)
{
    // A download may still report its end after cancelDownloads() has reset the count to 0, which
    // must not become -1.
    if (m_runningDownloads > 0)
        --m_runningDownloads;
    m_pendingHandlers.removeOne(handler);
}

bool ShapeFactory::isDownloadPending(const DownloadHandler *handler) const
{
    return m_pendingHandlers.contains(handler);
}

ShapeFactory::ShapeFactory(QWidget *canvas, QObject *parent)
    : QObject(parent)
    , m_canvas(canvas)
{
}

ShapeFactory::~ShapeFactory()
{
    // The signal goes out while the members and connections still exist; the QObject base drops
    // the connections later.
    cancelDownloads();
}

QWidget *ShapeFactory::targetCanvas() const
{
    return m_canvas.data();
}

void ShapeFactory::cancelDownloads()
{
    m_runningDownloads = 0;
    m_pendingHandlers.clear();
    // Set before the signal, so a connected slot already sees the cancelled state and no pending
    // handlers.
    m_cancelled = true;
    emit downloadsStopped();
}

void ShapeFactory::registerShapeType(const QString &typeName, ShapeMaker maker)
{
    extraShapeTypes()[typeName] = std::move(maker);
}

ShapeFactory::Registration::Registration(const QString &typeName, ShapeMaker maker)
{
    if (!builtInShapeTypes().emplace(typeName, std::move(maker)).second)
        qWarning() << "Shape type registered twice; keeping the first:" << typeName;
}

void ShapeFactory::setCanvas(QWidget *canvas)
{
    factoryCanvas() = canvas;
}

QWidget *ShapeFactory::canvas()
{
    return factoryCanvas().data();
}

QStringList ShapeFactory::shapeTypeNames()
{
    QStringList names;
    for (const auto &entry : builtInShapeTypes())
        names << entry.first;
    return names;
}

void ShapeFactory::registerPictureMaker(PictureMaker maker)
{
    pictureMaker() = std::move(maker);
}

std::shared_ptr<FramedShape> ShapeFactory::createPictureShape(QPixmap picture, QObject *parent)
{
    if (!pictureMaker())
        return nullptr;
    return pictureMaker()(std::move(picture), parent);
}

ShapePtr createShapeOfType(const QString &typeName)
{
    // Built-in types are searched first, so an extra type of the same name is not reached. A name
    // found with an empty maker gives null and ends the search.
    for (const ShapeTypes *types : {&builtInShapeTypes(), &extraShapeTypes()}) {
        const auto found = types->find(typeName);
        if (found != types->end())
            return found->second ? found->second(factoryCanvas().data()) : nullptr;
    }
    return nullptr;
}

InstrumentFactory &instrumentFactory()
{
    static InstrumentFactory factory;
    return factory;
}

Instrument *createInstrumentOfType(const QString &typeName)
{
    const InstrumentFactory &factory = instrumentFactory();
    if (!factory) {
        qWarning() << "No instrument factory installed; skipping instrument of type" << typeName;
        return nullptr;
    }
    Instrument *instrument = factory(typeName);
    if (!instrument)
        qWarning() << "Skipping instrument of unknown type" << typeName;
    return instrument;
}
