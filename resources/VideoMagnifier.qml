import QtQuick 2.0
import VlcVideoOutput 1.1
import KelpaLumo.Instruments 1.0

// The item of a video magnifier: a round window onto its video, scaled by
// videoScale about the window's centre. Inside the video (isChildShape) the
// item is a child of the video's item and the video's centre is the middle of
// that item; free on the page the video's centre and rotation come from
// videoCenterX/Y and videoRotation, in page coordinates. The output only
// gives the place of the video: the round picture draws what it shows
// inside the circle (every scene renderer draws it; a mask of the scene
// would need OpenGL).
Rectangle {
    id: magnifier
    color: "transparent"
    clip: true

    property real videoScale: 2.0
    property bool isChildShape: true
    property real videoCenterX: 0
    property real videoCenterY: 0
    property real videoRotation: 0
    property real videoWidth: 0
    property real videoHeight: 0

    // The centre of the scaling: the item's own centre in its parent's coordinates.
    readonly property real scaleCenterX: x + width / 2
    readonly property real scaleCenterY: y + height / 2

    property alias output: videoOutput

    Item {
        id: clipItem
        objectName: "clip"
        anchors.fill: parent

        VlcVideoOutput {
            id: videoOutput
            objectName: "output"
            visible: false
            width: magnifier.videoScale * magnifier.videoWidth
            height: magnifier.videoScale * magnifier.videoHeight
            rotation: magnifier.isChildShape ? 0 : magnifier.videoRotation
            x: {
                var w = magnifier.videoWidth, s = magnifier.videoScale
                var centre = magnifier.isChildShape ? w / 2 : magnifier.videoCenterX
                return w > 0 ? -magnifier.x + centre - s * w / 2
                               + (centre - magnifier.scaleCenterX) / (w / 2) * (s * w - w) / 2 : 0
            }
            y: {
                var h = magnifier.videoHeight, s = magnifier.videoScale
                var centre = magnifier.isChildShape ? h / 2 : magnifier.videoCenterY
                return h > 0 ? -magnifier.y + centre - s * h / 2
                               + (centre - magnifier.scaleCenterY) / (h / 2) * (s * h - h) / 2 : 0
            }
        }
    }

    MagnifierPicture {
        objectName: "picture"
        anchors.fill: parent
        output: videoOutput
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: "blue"
        border.width: 5
        radius: width / 2
    }
}
