import QtQuick 2.0
import QtQuick.Window 2.0
import QtLocation 5.6
import QtPositioning 5.6

// The item of a map shape. The shape sets the real geometry, the provider
// name the lesson gives, the map type and the zoom; it also sets, before the
// item is completed, the plug-in that shows the map (pluginName: the provider
// itself when it is installed, else the configured stand-in) and the plug-in
// parameters (the service keys and endpoints that are set, nothing else).
Rectangle {
    id: root
    width: 1000
    height: 800
    color: "transparent"

    // The lesson's provider name, written back unchanged.
    property string provider: "googlemaps"
    // 0 or less: the map shows its minimum zoom.
    property double zoomLevel: 0
    // Index into the plug-in's supported map types.
    property int mapType: 0

    // Empty: the provider's own plug-in.
    property string pluginName: ""
    // Set before completion; no initial value, which would be a binding that
    // completion evaluates over the value set.
    property var pluginParameters
    property var mapPlugin: null

    function search(address) {
        root.zoomLevel = 5
        geocodeModel.query = address
        geocodeModel.update()
    }

    function toCoordinate(position) {
        return map.toCoordinate(position, false)
    }

    function mapTypes() {
        return map.supportedMapTypes
    }

    // The map type at the index, null when the plug-in has no such type.
    function typeAt(index) {
        var types = map.supportedMapTypes
        return index >= 0 && index < types.length ? types[index] : null
    }

    // The installed providers that can show maps, sorted, "itemsoverlay" left out.
    function getPlugins() {
        var names = []
        var probe = pluginComponent.createObject(root, {})
        var available = probe.availableServiceProviders
        probe.destroy()
        for (var i = 0; i < available.length; ++i) {
            if (available[i] === "itemsoverlay")
                continue
            var candidate = pluginComponent.createObject(root, { name: available[i] })
            if (candidate.supportsMapping())
                names.push(available[i])
            candidate.destroy()
        }
        names.sort()
        return names
    }

    Component {
        id: pluginComponent
        Plugin {}
    }

    Component {
        id: parameterComponent
        PluginParameter {}
    }

    // A type the plug-in does not have leaves the map on its current type.
    function applyMapType() {
        var type = root.typeAt(root.mapType)
        if (type !== null)
            map.activeMapType = type
    }

    onMapTypeChanged: applyMapType()

    Map {
        id: map
        objectName: "map"
        anchors.fill: parent
        onSupportedMapTypesChanged: root.applyMapType()
        zoomLevel: root.zoomLevel > 0 ? root.zoomLevel : minimumZoomLevel
        gesture.enabled: true
        // Tilting takes three fingers (the shape handles them); Qt Location's
        // own two-finger tilt is off.
        gesture.acceptedGestures: MapGestureArea.PanGesture | MapGestureArea.RotationGesture
                                  | MapGestureArea.PinchGesture

        MapItemView {
            model: geocodeModel
            autoFitViewport: true
            delegate: MapQuickItem {
                coordinate: locationData.coordinate
                anchorPoint.x: marker.width / 4
                anchorPoint.y: marker.height
                sourceItem: Image {
                    id: marker
                    width: 30
                    height: 30
                    sourceSize.width: 30
                    sourceSize.height: 30
                    smooth: true
                    source: "/icons/svg/map_marker.svg"
                }
            }
        }
    }

    GeocodeModel {
        id: geocodeModel
        objectName: "geocodeModel"
        autoUpdate: false
    }

    Component.onCompleted: {
        var parameters = []
        var given = root.pluginParameters || {}
        for (var key in given)
            parameters.push(parameterComponent.createObject(root, { name: key, value: given[key] }))
        var name = root.pluginName !== "" ? root.pluginName : root.provider
        var plugin = pluginComponent.createObject(root, { objectName: "mapPlugin", name: name,
                                                         parameters: parameters })
        root.mapPlugin = plugin
        map.plugin = plugin
        geocodeModel.plugin = plugin
    }
}
