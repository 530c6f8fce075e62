// A thin scroll indicator at the right (or, for a horizontal list, bottom)
// edge of a list: shown while the list moves, fading out over 600 ms after.
import QtQuick 2.15

Rectangle {
    id: indicator

    property Flickable list
    readonly property bool horizontal: list.orientation === ListView.Horizontal

    parent: list
    color: "white"
    radius: 2
    x: horizontal ? list.visibleArea.xPosition * list.width : list.width - width - 1
    y: horizontal ? list.height - height - 1 : list.visibleArea.yPosition * list.height
    width: horizontal ? list.visibleArea.widthRatio * list.width : 4
    height: horizontal ? 4 : list.visibleArea.heightRatio * list.height
    visible: horizontal ? list.visibleArea.widthRatio < 1 : list.visibleArea.heightRatio < 1
    opacity: list.moving ? 0.6 : 0
    Behavior on opacity {
        NumberAnimation { duration: indicator.list.moving ? 100 : 600 }
    }
}
