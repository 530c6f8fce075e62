/*
 * Shows an interactive map by hosting a QML item inside a canvas shape and steering it through
 * properties and invoked methods. ensureRoot() makes that item on demand, and the map operations
 * look it up again through existingQuickItem() or mapItem(), doing nothing while there is none. A
 * copy carries its source's provider, type, zoom and centre in m_carried until its own item
 * exists. Touches accepted by handlesTouchAt() arrive in pointerEvent(), which decides per
 * sequence whether to pan, to tilt or to hand the events on to the map item. The viewer address
 * and plug-in parameters are shared by all maps.
 */
#include "shapes/structured/Map.h"

#include "document/ToolOwner.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/LegacyContentItem.h"
#include "document/ShapeFactory.h"
#include "document/ShapeHooks.h"
#include "shapes/structured/MapSearchDialog.h"
#include "shapes/structured/MapServiceKeys.h"
#include "ui/IconSet.h"
#include "ui/PointerEvent.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGeoCodeReply>
#include <QGeoCoordinate>
#include <QGeoServiceProvider>
#include <QJsonObject>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTextStream>
#include <QTouchEvent>
#include <QTransform>

#include <cmath>

namespace {

// The function-local static is built on first use, so it does not depend on the initialisation
// order of other files. The reference lets setViewerUrl() overwrite it; items already made are not
// touched.
QUrl &viewerUrlValue()
{
    static QUrl url(QStringLiteral("qrc:/MapViewer.qml"));
    return url;
}

// Shared like the viewer address: a change affects maps whose item is made afterwards, since
// pluginParametersFor() reads it during creation.
QVariantMap &pluginParameterValues()
{
    static QVariantMap parameters;
    return parameters;
}

// The resource is decoded once, at the first call, and the same image serves all maps.
const QImage &mapThumbnail()
{
    static const QImage thumbnail(QStringLiteral(":/icons/icons/map_thumbnail.png"));
    return thumbnail;
}

/// The parameters handed to the plug-in: the keys that are set and the
/// installation's own parameters, empty values left out.
QVariantMap pluginParametersFor()
{
    QVariantMap parameters;
    // A later value replaces an earlier one of the same name, but an empty one is skipped, so a
    // blank setting cannot erase a service key put before it.
    const auto put = [&parameters](const QString &name, const QString &value) {
        if (!value.isEmpty())
            parameters.insert(name, value);
    };
    using MapServiceKeys::Key;
    const QString google = MapServiceKeys::value(Key::GoogleApiKey);
    put(QStringLiteral("googlemaps.apikey"), google);
    put(QStringLiteral("googlemaps.geocode.apikey"), google);
    put(QStringLiteral("here.app_id"), MapServiceKeys::value(Key::HereAppId));
    put(QStringLiteral("here.token"), MapServiceKeys::value(Key::HereToken));
    put(QStringLiteral("mapbox.access_token"), MapServiceKeys::value(Key::MapboxAccessToken));
    // The installation's parameters, then those the program set, which win.
    for (const QVariantMap &extra : {mapPluginParameters(), pluginParameterValues()}) {
        // Values go through text: the number 8 arrives as "8", and a value without a text form
        // becomes empty and is left out.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            put(it.key(), it.value().toString());
    }
    return parameters;
}

/// A copy of the point with its widget positions moved into `item`'s
/// coordinates (its scene and screen positions stay).
QTouchEvent::TouchPoint mappedPoint(QTouchEvent::TouchPoint point, const QQuickItem *item)
{
    // The scene positions are the common ground between the canvas event and the map item, so the
    // item positions are derived from them. The point was passed by value; the original event
    // keeps its own.
    point.setPos(item->mapFromScene(point.scenePos()));
    point.setStartPos(item->mapFromScene(point.startScenePos()));
    point.setLastPos(item->mapFromScene(point.lastScenePos()));
    return point;
}

} // namespace

Map::Map(QObject *parent)
    : FramedShape(parent)
{
}

// Gesture state, held events and the last event key are not copied, so the new map starts
// undecided. rootValues() returns the source's live values or, if the source is itself a copy
// without an item, the values it still carries.
Map::Map(const Map &other)
    : FramedShape(other)
    , PointerEventTarget()
    , m_interactionLocked(other.m_interactionLocked)
    , m_carried(other.rootValues())
{
}

Map::~Map() = default;

// The flag makes no difference; both kinds of clone go through the copy constructor.
ShapePtr Map::clone(bool)
{
    return std::make_shared<Map>(*this);
}

QString Map::typeName() const
{
    return QStringLiteral("map");
}

// --- map root ---------------------------------------------------------------

void Map::setViewerUrl(const QUrl &url)
{
    viewerUrlValue() = url;
}

QUrl Map::viewerUrl()
{
    return viewerUrlValue();
}

void Map::setPluginParameters(const QVariantMap &parameters)
{
    pluginParameterValues() = parameters;
}

QVariantMap Map::pluginParameters()
{
    return pluginParameterValues();
}

QString Map::shownProvider(const QString &provider)
{
    // The lookup is made at each call, and the fallback is returned without checking that it is
    // installed.
    if (QGeoServiceProvider::availableServiceProviders().contains(provider))
        return provider;
    return mapProvider();
}

QQuickItem *Map::createQuickItem(const QString &provider, int mapType)
{
    // The QML context belongs to the canvas, so a map whose view is not a Canvas, or has no
    // context yet, gets no item.
    auto *c = qobject_cast<Canvas *>(ToolOwner::viewOf(this));
    QQmlContext *context = c ? c->rootContext() : nullptr;
    if (!context)
        return nullptr;
    QQmlEngine *engine = context->engine();
    QQmlComponent component(engine, viewerUrl());
    if (component.isError()) {
        qWarning() << "Map: the map component cannot be made:" << component.errorString();
        return nullptr;
    }
    // Creation is split in two so that the properties below are in place before completeCreate()
    // finishes the item. With a plain create() they would come too late.
    QObject *object = component.beginCreate(engine->rootContext());
    if (!object) {
        qWarning() << "Map: the map component cannot be made:" << component.errorString();
        return nullptr;
    }
    // The plug-in and its parameters are read when the item completes.
    object->setProperty("provider", provider);
    object->setProperty("mapType", mapType);
    // The requested name stays in "provider", which rootValues() reads back for saving, while
    // "pluginName" holds the plug-in that really draws. A fallback therefore never replaces the
    // stored name.
    object->setProperty("pluginName", shownProvider(provider));
    object->setProperty("pluginParameters", pluginParametersFor());
    component.completeCreate();
    // A viewer component whose top object is not a visual item is useless here; it is deleted, as
    // nobody else holds it.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        delete object;
        return nullptr;
    }
    // Keeps the QML engine's garbage collector from deleting an item that C++ code owns.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

void Map::ensureRoot(const QString &provider, int mapType)
{
    // With an item already there, both arguments are ignored; this call does not change an
    // existing map.
    if (existingQuickItem())
        return;
    // Carried values win over the arguments. They are cleared only after the item was made, so
    // after a failure rootValues() can still report them and a later call can try again.
    const std::optional<RootValues> carried = m_carried;
    QQuickItem *root = carried ? createQuickItem(carried->provider, carried->mapType)
                               : createQuickItem(provider, mapType);
    if (!root)
        return;
    m_carried.reset();
    // Adoption has to come before setCentre(), which finds the map through existingQuickItem() and
    // would otherwise do nothing.
    adoptQuickItem(root);
    if (carried) {
        root->setProperty("zoomLevel", carried->zoomLevel);
        if (carried->hasCentre)
            setCentre(carried->latitude, carried->longitude);
    }
    initQuickItem();
    updateQuickItem(true);
}

QQuickItem *Map::quickItem()
{
    // These defaults count for a new map only; an existing item or carried values take precedence
    // in ensureRoot().
    ensureRoot(QStringLiteral("googlemaps"), 0);
    return existingQuickItem();
}

bool Map::needsOwnItem() const
{
    return true;
}

QQuickItem *Map::mapItem() const
{
    // The search goes by objectName, so the viewer component has to name its map item "map". No
    // pointer is cached, so none can go stale when the item is replaced.
    QQuickItem *root = existingQuickItem();
    return root ? root->findChild<QQuickItem *>(QStringLiteral("map")) : nullptr;
}

std::optional<Map::RootValues> Map::rootValues() const
{
    // Without an item the carried values answer, which is how a copy that was never shown can
    // still be saved or copied again.
    QQuickItem *root = existingQuickItem();
    if (!root)
        return m_carried;
    RootValues values;
    values.provider = root->property("provider").toString();
    values.mapType = root->property("mapType").toInt();
    values.zoomLevel = root->property("zoomLevel").toDouble();
    // The centre sits on the inner map item, unlike the other values, which are root properties.
    // If it is invalid, latitude and longitude stay 0 and hasCentre tells that they mean nothing.
    const QGeoCoordinate centre = centerCoordinate();
    values.hasCentre = centre.isValid();
    if (values.hasCentre) {
        values.latitude = centre.latitude();
        values.longitude = centre.longitude();
    }
    return values;
}

void Map::setCentre(double latitude, double longitude)
{
    if (QQuickItem *item = mapItem())
        item->setProperty("center", QVariant::fromValue(QGeoCoordinate(latitude, longitude)));
}

QGeoCoordinate Map::centerCoordinate() const
{
    QQuickItem *item = mapItem();
    return item ? item->property("center").value<QGeoCoordinate>() : QGeoCoordinate();
}

QGeoCoordinate Map::toCoordinate(QPointF globalPos) const
{
    QQuickItem *root = existingQuickItem();
    if (!root)
        return QGeoCoordinate();
    QVariant result;
    // The QML function takes and returns untyped values, so both sides must be QVariant for
    // invokeMethod() to find it. A result that is no coordinate converts to an invalid one.
    const QPointF local = root->mapFromGlobal(globalPos);
    if (!QMetaObject::invokeMethod(root, "toCoordinate", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, local)))
        return QGeoCoordinate();
    return result.value<QGeoCoordinate>();
}

bool Map::coordinateAt(QPointF globalPos, double &latitude, double &longitude) const
{
    const QGeoCoordinate coordinate = toCoordinate(globalPos);
    if (!coordinate.isValid())
        return false;
    latitude = coordinate.latitude();
    longitude = coordinate.longitude();
    return true;
}

// --- JSON -------------------------------------------------------------------

void Map::save(QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::save(json, archive);
    // With neither an item nor carried values, just the frame is written; load() recognises such a
    // map by its empty provider.
    const std::optional<RootValues> values = rootValues();
    if (!values)
        return;
    json.insert(QStringLiteral("provider"), values->provider);
    json.insert(QStringLiteral("mapType"), values->mapType);
    json.insert(QStringLiteral("zoomLevel"), values->zoomLevel);
    json.insert(QStringLiteral("latitude"), values->latitude);
    json.insert(QStringLiteral("longitude"), values->longitude);
}

void Map::load(const QJsonObject &json, ArchiveContext *archive)
{
    FramedShape::load(json, archive);
    // A map saved without its root (by a program without a canvas) names no
    // provider: it is a new map's.
    QString provider = json.value(QStringLiteral("provider")).toString();
    if (provider.isEmpty())
        provider = QStringLiteral("googlemaps");
    // The item has to exist before zoom and centre can be set, since both are stored in it.
    ensureRoot(provider, json.value(QStringLiteral("mapType")).toInt());
    QQuickItem *root = existingQuickItem();
    if (!root)
        return;
    root->setProperty("zoomLevel", json.value(QStringLiteral("zoomLevel")).toDouble());
    // Both numbers are needed; if one is absent, the item keeps the centre it has.
    if (json.contains(QStringLiteral("latitude")) && json.contains(QStringLiteral("longitude")))
        setCentre(json.value(QStringLiteral("latitude")).toDouble(), json.value(QStringLiteral("longitude")).toDouble());
    updateQuickItem(true);
}

void Map::loadLegacy(LegacyContentItem &item)
{
    FramedShape::loadLegacy(item);
    // Replaces whatever size the base class has read from the old item.
    setSize(QSizeF(800, 450));
    ensureRoot(QStringLiteral("googlemaps"), 0);
    QQuickItem *root = existingQuickItem();
    if (!root)
        return;
    // The content is a list of entries split at ";". "Zoom=12;Location=(52.5,13.4)" gives zoom 12
    // and, after stripping the wrapping, the centre 52.5, 13.4. Entries with another beginning are
    // skipped.
    const QStringList parts = item.content.split(QLatin1Char(';'));
    for (const QString &raw : parts) {
        QString part = raw.trimmed();
        if (part.startsWith(QLatin1String("Zoom"))) {
            part.remove(QStringLiteral("Zoom="));
            // Not a number: 0, the minimum zoom.
            root->setProperty("zoomLevel", part.toDouble());
        } else if (part.startsWith(QLatin1String("Location"))) {
            part.remove(QStringLiteral("Location=("));
            part.remove(QStringLiteral(")"));
            // A location that does not split into exactly two parts leaves the centre alone; a
            // part that is not a number counts as 0.
            const QStringList location = part.split(QLatin1Char(','));
            if (location.size() == 2)
                setCentre(location.at(0).toDouble(), location.at(1).toDouble());
        }
    }
    updateQuickItem(true);
}

// --- painting and pictures --------------------------------------------------

void Map::paint(QPainter *painter)
{
    // On the screen the QML item shows the map.
    if (Tool::isExporting())
        paintSnapshot(painter);
}

void Map::paintDecorations(QPainter *painter)
{
    const QRectF b = boundingRect();
    if (b.width() < 5 || b.height() < 5)
        return;
    painter->save();
    // The painter turns about the frame's centre, so the row of buttons follows a rotated map.
    if (angle() != 0)
        rotatePainter(painter, angle(), b.center().x(), b.center().y());
    // The order drawn here (type, lock, search, capture) must match the indexes 0 to 3 in tap().
    // Each icon lies one button size plus one margin after the last, and the inherited buttons
    // begin in the fifth place.
    QRectF r = controlButtonRect();
    const double step = controlButtonSize() + controlButtonMargin();
    drawIcon(painter, ctMapProviderIcon, r);
    r.translate(step, 0);
    drawIcon(painter, m_interactionLocked ? btnLockedIcon : btnUnlockedIcon, r);
    r.translate(step, 0);
    drawIcon(painter, ctMagnifyingGlassIcon, r);
    r.translate(step, 0);
    drawIcon(painter, ctCaptureImageIcon, r);
    r.translate(step, 0);
    paintControlButtons(painter, int(r.left()), int(r.top()));
    painter->restore();
}

QImage Map::grabImage()
{
    auto *c = qobject_cast<Canvas *>(ToolOwner::viewOf(this));
    if (!c)
        return QImage();
    const QImage canvasPicture = c->grabImage();
    const QSize size = frameSize().toSize();
    QImage image(size, canvasPicture.format());
    // A null image results from an empty frame or from a canvas picture without a valid format;
    // painting on it would fail.
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing
                           | QPainter::LosslessImageRendering);
    // The steps apply to a canvas point in reverse: subtract the shape's centre, undo the
    // rotation, move to the middle of the image. For an unturned 800 by 450 frame centred at (500,
    // 300), canvas point (100, 75) lands at (0, 0).
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(-angle());
    const QPointF centre = center();
    painter.translate(-std::round(centre.x()), -std::round(centre.y()));
    painter.drawImage(0, 0, canvasPicture);
    painter.end();
    return image;
}

QPixmap Map::toPixmap()
{
    return QPixmap::fromImage(grabImage());
}

void Map::updateSnapshot()
{
    // The snapshot is a fixed picture, not a view of the live map; grabImage() is the way to get
    // the latter.
    setSnapshot(mapThumbnail());
}

// --- control and context buttons ---------------------------------------------

int Map::controlButtonCount() const
{
    // Must grow together with the cases in tap() and the icons in paintDecorations().
    return FramedShape::controlButtonCount() + 4;
}

bool Map::tap(QPointF point, ShapePtr)
{
    // A point outside the buttons gives a negative index: nothing runs and false tells the caller
    // that the tap was not used.
    const int index = controlButtonAt(point, controlButtonCount());
    switch (index) {
    case 0:
        toggleMapType();
        break;
    case 1:
        toggleInteractionLock();
        break;
    case 2:
        searchMap();
        break;
    case 3:
        captureImage();
        break;
    default:
        // Inherited buttons are activated with their full index, 4 and up here; the four map
        // buttons are not subtracted.
        if (index >= 0)
            activateControlButton(index);
        break;
    }
    if (index >= 0)
        repaint();
    return index >= 0;
}

QList<CommandBarButton *> Map::contextButtons()
{
    QList<CommandBarButton *> buttons;
    // A button can outlive the map. The guarded pointer turns null when the map is deleted, and
    // the action is then skipped.
    QPointer<Map> guard(this);
    auto *parentWidget = qobject_cast<QWidget *>(ToolOwner::viewOf(this));
    const auto add = [&](const QString &name, void (Map::*action)()) {
        CommandBarButton *button = ShapeHooks::makeContextButton(name, parentWidget, [guard, action] {
            if (guard)
                (guard.data()->*action)();
        });
        // A null button is kept out of the list but still returned to the caller of add().
        if (button)
            buttons << button;
        return button;
    };
    add(QStringLiteral("ctMapProvider"), &Map::toggleMapType);
    // The lock shows open while the map takes the touches.
    ShapeHooks::setContextButtonState(add(QStringLiteral("btnLocked"), &Map::toggleInteractionLock),
                                      QStringLiteral("btnUnlocked"), QString(),
                                      [guard] { return guard && !guard->isInteractionLocked(); });
    add(QStringLiteral("ctMagnifyingGlass"), &Map::searchMap);
    add(QStringLiteral("ctCaptureImage"), &Map::captureImage);
    buttons << FramedShape::contextButtons();
    return buttons;
}

// --- slots ------------------------------------------------------------------

void Map::toggleMapType()
{
    QQuickItem *root = existingQuickItem();
    if (!root)
        return;
    const int current = root->property("mapType").toInt();
    // Cycles 0, 1, 2, 3 and back to 0. A value outside that range, such as 7 or -1, also restarts
    // at 0.
    const int next = current >= 0 && current < 3 ? current + 1 : 0;
    setMapType(QStringLiteral("googlemaps"), next);
}

void Map::toggleInteractionLock()
{
    // The lock takes effect in handlesTouchAt(); pointerEvent() does not read it.
    m_interactionLocked = !m_interactionLocked;
    repaint();
}

void Map::searchMap()
{
    if (!existingQuickItem())
        return;
    // exec() blocks in its own event loop until the dialog closes; cancelling leaves the map
    // unchanged.
    MapSearchDialog dialog(nullptr);
    if (dialog.exec() == QDialog::Accepted)
        searchAddress(dialog.address());
}

void Map::showLocations(QGeoCodeReply *reply)
{
    QQuickItem *root = existingQuickItem();
    if (!root || !reply || reply->locations().isEmpty())
        return;
    // Just the first hit is shown. A null or empty reply leaves the view as it is, and the reply
    // is not deleted here.
    const QGeoCoordinate coordinate = reply->locations().first().coordinate();
    setCentre(coordinate.latitude(), coordinate.longitude());
    root->setProperty("zoomLevel", 14.0);
}

void Map::setMapType(const QString &provider, int mapType)
{
    if (QQuickItem *root = existingQuickItem())
        root->setProperty("mapType", mapType);
    else
        ensureRoot(provider, mapType);
    // Drops held events and the gesture decision, so that input from before the change is not
    // replayed into the map.
    resetPointerState();
}

void Map::searchAddress(const QString &text)
{
    if (QQuickItem *root = existingQuickItem())
        QMetaObject::invokeMethod(root, "search", Q_ARG(QVariant, QVariant(text)));
}

// --- zoom -------------------------------------------------------------------

void Map::wheel(double delta)
{
    QQuickItem *root = existingQuickItem();
    QQuickItem *item = mapItem();
    if (!root || !item)
        return;
    const double minimum = item->property("minimumZoomLevel").toDouble();
    const double maximum = item->property("maximumZoomLevel").toDouble();
    const double zoom = item->property("zoomLevel").toDouble();
    // The step is scaled to the map's zoom range, so a total delta of 4320 crosses all of it. With
    // a range of 0 to 20, zoom 10 and delta 120 the result is 10 + 20 * 120 / 4320, about 10.56;
    // the ends are clamped.
    const double next = qBound(minimum, zoom + (maximum - minimum) * delta / 4320.0, maximum);
    root->setProperty("zoomLevel", next);
}

void Map::doubleTapped(QPointF)
{
    QQuickItem *root = existingQuickItem();
    QQuickItem *item = mapItem();
    if (!root || !item)
        return;
    // Goes one level in and wraps to the minimum past the maximum: with a maximum of 20, zoom 19
    // becomes 20 and 19.5 goes back to the minimum.
    double next = item->property("zoomLevel").toDouble() + 1;
    if (next > item->property("maximumZoomLevel").toDouble())
        next = item->property("minimumZoomLevel").toDouble();
    root->setProperty("zoomLevel", next);
}

// --- touch routing ------------------------------------------------------------

bool Map::handlesTouchAt(QPointF point) const
{
    if (m_interactionLocked)
        return false;
    // Buttons come before the map content, so a touch on one stays with the shape and can reach
    // tap().
    if (controlButtonAt(point, controlButtonCount()) != -1)
        return false;
    // The capture stack lies right of the frame: it stays with the shape.
    const QRectF b = boundingRect();
    // The point is turned back by the shape's angle, which allows a plain comparison with the
    // unrotated right edge. The other edges are not tested here.
    const QPointF local = rotationTransform(-angle(), b.center().x(), b.center().y()).map(point);
    return local.x() < b.right();
}

void Map::resetPointerState()
{
    // m_lastEventKey is left alone on purpose of order: pointerEvent() calls this while handling a
    // press, and a cleared key would let the same press through again for the next contact.
    m_gestureMode = -1;
    m_eventsReplayed = false;
    m_passThrough = false;
    m_heldEvents.clear();
}

bool Map::isRepeatedEvent(PointerEvent *event)
{
    QString key;
    QTextStream stream(&key);
    // The address alone is not enough, because a later event may be allocated in the same place;
    // type, timestamp and positions tell them apart. Without this check one movement would pan or
    // tilt once per captured contact.
    stream << static_cast<const void *>(event->sourceEvent()) << ' ' << int(event->eventType());
    if (QTouchEvent *touch = event->touchEvent()) {
        stream << ' ' << touch->timestamp();
        for (const QTouchEvent::TouchPoint &point : touch->touchPoints())
            stream << ' ' << point.id() << ':' << int(point.state()) << ':' << point.scenePos().x() << ','
                   << point.scenePos().y();
    } else if (QMouseEvent *mouse = event->mouseEvent()) {
        stream << ' ' << mouse->timestamp() << ' ' << mouse->localPos().x() << ',' << mouse->localPos().y();
    }
    stream.flush();
    if (key == m_lastEventKey)
        return true;
    m_lastEventKey = key;
    return false;
}

void Map::holdTouchEvent(const QTouchEvent &event)
{
    // The first held event begins the sequence for the map item; of the rest
    // the latest are kept.
    if (int(m_heldEvents.size()) >= maxHeldEvents)
        m_heldEvents.erase(m_heldEvents.begin() + 1);
    // A copy is stored because the event belongs to its sender and may be gone by the time of the
    // replay. With 64 events held, the next one pushes out the second, so the count stays at 64.
    m_heldEvents.push_back(std::make_unique<QTouchEvent>(event.type(), event.device(), event.modifiers(),
                                                         event.touchPointStates(), event.touchPoints()));
}

void Map::sendToMapItem(QEvent *event)
{
    QQuickItem *item = mapItem();
    if (!item || !event)
        return;
    // The event is rebuilt in the map item's coordinates instead of being changed, as others may
    // still read the original. sendEvent() delivers at once, so a local object is enough. Other
    // event types are ignored.
    if (auto *touch = dynamic_cast<QTouchEvent *>(event)) {
        QList<QTouchEvent::TouchPoint> points = touch->touchPoints();
        for (QTouchEvent::TouchPoint &point : points)
            point = mappedPoint(point, item);
        QTouchEvent mapped(touch->type(), touch->device(), touch->modifiers(), touch->touchPointStates(), points);
        mapped.setTimestamp(touch->timestamp());
        QCoreApplication::sendEvent(item, &mapped);
    } else if (auto *mouse = dynamic_cast<QMouseEvent *>(event)) {
        QMouseEvent mapped(mouse->type(), item->mapFromScene(mouse->windowPos()), mouse->windowPos(),
                           mouse->screenPos(), mouse->button(), mouse->buttons(), mouse->modifiers());
        mapped.setTimestamp(mouse->timestamp());
        QCoreApplication::sendEvent(item, &mapped);
    }
}

// Decides a touch sequence by finger count. m_gestureMode stays -1 until one or three fingers move
// far enough, or until another count switches to passing events through; m_passThrough then holds
// until the state is reset. Returns false just when there is no map or no event, and true also for
// repeated and dropped events.
bool Map::pointerEvent(PointerEvent *event)
{
    QQuickItem *root = existingQuickItem();
    QQuickItem *item = mapItem();
    if (!root || !item || !event)
        return false;
    if (isRepeatedEvent(event))
        return true;
    const QList<PointerEvent::ContactPoint *> &contacts = event->contactPoints();
    const int n = contacts.size();
    if (n == 0)
        return true;
    const PointerEvent::ContactPoint *first = contacts.first();
    const QPointF pos = first->pos();
    const QPointF lastPos = first->lastPos();
    const QPointF startPos = first->startPos();
    const bool moved = QLineF(startPos, pos).length() > moveThreshold;

    if (event->eventType() == PointerPress)
        resetPointerState();

    // Up to 5 px from the start, touches are held, since a second finger may still follow. From
    // (100, 100) to (103, 104) is exactly 5, so it is held; moving on to (104, 104) exceeds it and
    // calls pan(-1, 0), the last step negated so that the content follows the finger.
    if (n == 1 && !m_passThrough && (m_gestureMode == 1 || m_gestureMode == -1)) {
        if (moved) {
            m_gestureMode = 1;
            const QPointF d = pos - lastPos;
            QMetaObject::invokeMethod(item, "pan", Q_ARG(int, int(-d.x())), Q_ARG(int, int(-d.y())));
        } else if (QTouchEvent *touch = event->touchEvent()) {
            holdTouchEvent(*touch);
        }
    } else if (n == 3 && !m_passThrough && (m_gestureMode == 3 || m_gestureMode == -1)) {
        if (moved) {
            m_gestureMode = 3;
            // Ten pixels of vertical movement change the tilt by one: a step of 20 px down adds 2.
            item->setProperty("tilt", item->property("tilt").toDouble() + (pos - lastPos).y() / 10.0);
        }
    } else if (m_gestureMode == -1 || m_passThrough) {
        // The held one-finger events go first, and once per sequence, so the map item sees the
        // touch from its beginning before the current event.
        if (!m_eventsReplayed) {
            for (const std::unique_ptr<QTouchEvent> &held : m_heldEvents)
                sendToMapItem(held.get());
            m_eventsReplayed = true;
        }
        sendToMapItem(event->sourceEvent());
        // The mode follows the finger count and may become 1 or 3 here. The m_passThrough tests
        // above are what then keep the sequence from turning into a pan or tilt halfway.
        m_gestureMode = n;
        m_passThrough = true;
    }
    // Otherwise a decided one- or three-finger sequence changed its finger
    // count: the event is dropped.

    if (event->eventType() == PointerRelease && m_passThrough)
        root->setProperty("zoomLevel", item->property("zoomLevel"));
    return true;
}

namespace {
// Constructing this object at program start registers the creator under the name that typeName()
// returns. Nothing reads the variable, hence the attribute.
[[maybe_unused]] const ShapeFactory::Registration mapRegistration(QStringLiteral("map"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Map>(p);
});
} // namespace

// The slot that takes a geocoder reply needs the complete reply type, which
// the header leaves to this file.
#include "moc_Map.cpp"
