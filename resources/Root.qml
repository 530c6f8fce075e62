import QtQuick 2.0

// The canvas's QML scene: shape items are children of the root.
Item {
    objectName: "sceneRoot"

    Rectangle {
        objectName: "fullScreenBackground"
        color: "white"
        visible: false
        anchors.fill: parent
    }
}
