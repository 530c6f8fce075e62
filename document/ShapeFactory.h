#pragma once

#include "document/ShapePtr.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>

class DownloadHandler;
class FramedShape;
class Instrument;
class MediaData;
class QWidget;
using MediaDataPtr = std::shared_ptr<MediaData>;

/// Creation of shapes and instruments from the type names stored in lessons,
/// and the lesson window's maker of shapes.
///
/// The type registry is static: document/ knows no shape class above it. Each
/// folder that defines shape types (shapes/ink, shapes/media,
/// shapes/structured, instruments, sports, online, and document/ itself for
/// the container) registers its own types from a static
/// ShapeFactory::Registration object in the type's source, so every type is
/// known once the library has loaded. GUI thread (registration also runs
/// while the library loads).
///
/// An instance belongs to one lesson window and its canvas: shapes made from
/// files and online media come from it, and downloads it started for placed
/// shapes end with it (cancelDownloads). Making shapes from files and media
/// comes with the import of files; until then an instance starts nothing.
class ShapeFactory : public QObject
{
    Q_OBJECT

public:
    /// canvas: the canvas the window's new shapes belong to (not owned).
    explicit ShapeFactory(QWidget *canvas, QObject *parent = nullptr);
    ~ShapeFactory() override;

    /// The canvas given at construction (null once it is gone).
    QWidget *targetCanvas() const;
    /// Ends every download this factory started; their shapes hear nothing more.
    void cancelDownloads();
    /// Downloads this factory has running.
    int runningDownloads() const { return m_runningDownloads; }

    /// The canvas that new shapes get as their QObject parent (set by the main
    /// window when it creates its canvas); may be null.
    static void setCanvas(QWidget *canvas);
    static QWidget *canvas();

    /// Every built-in shape type name (those of the Registration objects),
    /// sorted.
    static QStringList shapeTypeNames();

    /// Makes a new, empty shape parented to `parent`.
    using ShapeMaker = std::function<ShapePtr(QObject *parent)>;

    /// Adds a shape type beyond the built-in ones (for tests and shapes that
    /// live outside the core library). A built-in name keeps its built-in class;
    /// registering a name again replaces its maker. GUI thread.
    static void registerShapeType(const QString &typeName, ShapeMaker maker);

    /// A static object of this type in a shape's source makes the shape's type
    /// a built-in one when the library loads. Registering a built-in name twice
    /// is a programming error: the first maker stays and a warning is logged.
    struct Registration {
        Registration(const QString &typeName, ShapeMaker maker);
    };

    /// Makes a picture shape showing `picture`, parented to `parent` (the picture
    /// type registers it, from shapes/media).
    using PictureMaker = std::function<std::shared_ptr<FramedShape>(QPixmap picture, QObject *parent)>;
    static void registerPictureMaker(PictureMaker maker);
    /// Null while no picture maker is registered.
    static std::shared_ptr<FramedShape> createPictureShape(QPixmap picture, QObject *parent);

    // --- Shapes from files and online media --------------------------------
    // The makers come from the folders that know the media types (the import
    // of files and the online content install them); with none installed no
    // shape is made.

    /// Makes the shape for a local file (parented to `parent`); null when the
    /// file gives none.
    using FileShapeMaker = std::function<ShapePtr(const QString &path, QObject *parent)>;
    /// Makes the shape for an online item; when its content must be fetched
    /// first, the maker queues the download with beginDownload() and, when it
    /// ends, calls endDownload() and then the handler.
    using MediaShapeMaker =
        std::function<ShapePtr(ShapeFactory *factory, MediaDataPtr item, DownloadHandler *handler, QObject *parent)>;
    static void setFileShapeMaker(FileShapeMaker maker);
    static void setMediaShapeMaker(MediaShapeMaker maker);

    /// A shape for the local file, parented to this factory's canvas; null
    /// when the file gives none.
    ShapePtr createShapeFromFile(const QString &path);
    /// A shape for the online item; `handler` hears when a download it needs
    /// ends (nobody calls it when none was needed). Null when the item gives
    /// no shape.
    ShapePtr createShapeFromMedia(MediaDataPtr item, DownloadHandler *handler);

    /// Download bookkeeping of the makers: whether `handler` still waits for
    /// a download of this factory.
    void beginDownload(DownloadHandler *handler);
    void endDownload(DownloadHandler *handler);
    bool isDownloadPending(const DownloadHandler *handler) const;
    /// True once cancelDownloads() ran: no result is applied from then on.
    bool downloadsCancelled() const { return m_cancelled; }

signals:
    /// cancelDownloads() ran; queued downloads are dropped.
    void downloadsStopped();

private:
    QPointer<QWidget> m_canvas;
    int m_runningDownloads = 0;
    QList<const DownloadHandler *> m_pendingHandlers;
    bool m_cancelled = false;
};

/// A new, empty shape of the class that `typeName` stands for (compared
/// exactly), parented to the factory canvas; null for any other name. The
/// caller calls load() next.
ShapePtr createShapeOfType(const QString &typeName);

/// Makes an instrument from its type name; the caller owns the result. Null
/// for a name the factory does not know.
using InstrumentFactory = std::function<Instrument *(const QString &typeName)>;

/// The process-wide instrument factory, installed by the main window each
/// time it opens a lesson.
InstrumentFactory &instrumentFactory();

/// Calls the installed factory. With no factory installed every name is an
/// unknown type: the result is null and a warning is logged, so a lesson with
/// instruments still opens.
Instrument *createInstrumentOfType(const QString &typeName);
