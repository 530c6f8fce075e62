#pragma once

#include "document/FramedShape.h"
#include "ui/PointerEventTarget.h"

#include <QPointF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class QEvent;
class QGeoCodeReply;
class QGeoCoordinate;
class QQuickItem;
class QTouchEvent;

/// An interactive geographic map on a page.
///
/// The shape is a frame the canvas moves, scales and turns like any other;
/// its content is a Qt Location map in the canvas's QML scene: the "map
/// root", an instance of qrc:/MapViewer.qml made on first use (quickItem(),
/// load(), loadLegacy()), whose child named "map" is the Qt Location Map item.
/// Without a canvas as parent no root can be made: the map then saves only its
/// frame and its map operations do nothing.
///
/// Four control buttons above the frame (and the same commands as context
/// buttons) cycle the map types, lock or unlock the map, search an address
/// and capture a picture. While unlocked, touches on the map go to the map
/// content (pointerEvent): one finger pans, two fingers zoom and turn it
/// through Qt Location's own gesture area, three fingers tilt it.
///
/// Provider: a map keeps the provider name its lesson gives (new maps
/// "googlemaps") and writes it back unchanged; when no plug-in of that name is
/// installed, the plug-in named by the mapProvider() setting shows it. The
/// plug-in gets the map service keys that are set (MapServiceKeys) and the
/// plug-in parameters of the installation (setPluginParameters()).
///
/// Coordinates are canvas pixels unless named global. GUI thread only.
class Map : public FramedShape, public PointerEventTarget
{
    Q_OBJECT
    Q_INTERFACES(PointerEventTarget)

public:
    /// Most touch events held back while a one-finger sequence is undecided.
    static constexpr int maxHeldEvents = 64;
    /// Movement from the press, in px, before one or three fingers act.
    static constexpr double moveThreshold = 5.0;

    explicit Map(QObject *parent = nullptr);
    /// Copies the frame and the lock; the copy makes its own map root, with
    /// the source root's provider, type, zoom and centre, when it is first
    /// shown (a copy that is only saved, as in a background save, never makes
    /// a QML map).
    Map(const Map &other);
    ~Map() override;

    // Shape
    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    void loadLegacy(LegacyContentItem &item) override;
    QQuickItem *quickItem() override;
    bool needsOwnItem() const override;
    void paint(QPainter *painter) override;
    void paintDecorations(QPainter *painter) override;
    bool tap(QPointF point, ShapePtr self) override;
    void wheel(double delta) override;
    void doubleTapped(QPointF point) override;
    bool handlesTouchAt(QPointF point) const override;
    QPixmap toPixmap() override;
    QImage grabImage() override;
    void updateSnapshot() override;
    int controlButtonCount() const override;
    QList<CommandBarButton *> contextButtons() override;

    // PointerEventTarget: the events of captured touches, routed into the map item.
    bool pointerEvent(PointerEvent *event) override;

    /// Makes a map root of the component with `provider` and `mapType`; null
    /// when the parent is not a canvas with a QML scene (or the component
    /// fails). The caller owns the result.
    QQuickItem *createQuickItem(const QString &provider, int mapType);
    /// Sets the root's map type (the provider stays: a live map keeps its
    /// provider); without a root, makes one. Resets the pointer state.
    void setMapType(const QString &provider, int mapType);
    /// Looks the address up with the root's geocoder: zoom 5, markers at the
    /// results, the view fitted to them.
    void searchAddress(const QString &text);
    /// The geographic point under a global (screen) position; invalid without
    /// a map root.
    QGeoCoordinate toCoordinate(QPointF globalPos) const;
    /// toCoordinate() as two numbers, for callers without Qt Positioning;
    /// false (numbers untouched) when the coordinate is invalid.
    bool coordinateAt(QPointF globalPos, double &latitude, double &longitude) const;
    /// The map item's centre; invalid without a map root.
    QGeoCoordinate centerCoordinate() const;

    bool isInteractionLocked() const { return m_interactionLocked; }
    /// -1 undecided, 1 one-finger pan, 3 three-finger tilt, else the number of
    /// contacts whose events pass through to the map item.
    int gestureMode() const { return m_gestureMode; }
    bool eventsReplayed() const { return m_eventsReplayed; }
    bool passesThrough() const { return m_passThrough; }
    int heldEventCount() const { return int(m_heldEvents.size()); }
    /// The map root (null before it is made) and its Map item.
    QQuickItem *mapRoot() const { return existingQuickItem(); }
    QQuickItem *mapItem() const;

    /// The component every new map root is made of (qrc:/MapViewer.qml; tests
    /// give a stand-in with the same properties).
    static void setViewerUrl(const QUrl &url);
    static QUrl viewerUrl();
    /// Plug-in parameters beside the service keys and over the installation's
    /// (the mapPluginParameters() setting): the osm plug-in's provider
    /// repository, tile host, geocoding host, cache folder, ...; only
    /// non-empty values reach the plug-in. Read when a map root is made.
    static void setPluginParameters(const QVariantMap &parameters);
    static QVariantMap pluginParameters();
    /// The plug-in that shows `provider`: the provider itself when installed,
    /// else the mapProvider() setting.
    static QString shownProvider(const QString &provider);

public slots:
    void showLocations(QGeoCodeReply *reply);
    void toggleMapType();
    void toggleInteractionLock();
    void searchMap();

private:
    struct RootValues {
        QString provider;
        int mapType = 0;
        double zoomLevel = 0;
        double latitude = 0;
        double longitude = 0;
        bool hasCentre = false;
    };

    /// Makes and adopts the root when there is none yet.
    void ensureRoot(const QString &provider, int mapType);
    std::optional<RootValues> rootValues() const;
    void setCentre(double latitude, double longitude);
    void resetPointerState();
    bool isRepeatedEvent(PointerEvent *event);
    void holdTouchEvent(const QTouchEvent &event);
    void sendToMapItem(QEvent *event);

    bool m_interactionLocked = true;
    int m_gestureMode = -1;
    bool m_eventsReplayed = false;
    bool m_passThrough = false;
    std::vector<std::unique_ptr<QTouchEvent>> m_heldEvents;
    /// What a copy took of its source's root, applied when its own is made.
    std::optional<RootValues> m_carried;
    /// The last event handled: the canvas hands an event over once for every
    /// captured contact it holds.
    QString m_lastEventKey;
};
