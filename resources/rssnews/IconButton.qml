// A 32 x 32 icon button of the feed column, shown at scale 0.8.
import QtQuick 2.15

Item {
    id: button

    property alias source: icon.source
    signal tapped()

    width: 32
    height: 32
    scale: 0.8
    opacity: enabled ? 1 : 0.4

    Image {
        id: icon
        anchors.fill: parent
        sourceSize: Qt.size(32, 32)
    }

    MouseArea {
        anchors.fill: parent
        onClicked: button.tapped()
    }
}
