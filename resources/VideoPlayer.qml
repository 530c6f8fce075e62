import QtQuick 2.12
import VlcVideoOutput 1.1

// The picture of a video shape: background, cached frame, busy animation,
// the live video and the error panel, bottom to top.
Rectangle {
    color: "transparent"
    property alias output: output
    property string background: ""
    property string errorMessage: ""
    property bool showCachedFrame: false
    property string imageId: "0"
    property bool animationVisible: false
    property real videoOpacity: 1.0

    Image {
        anchors.fill: parent
        visible: background !== ""
        source: background
        opacity: videoOpacity
    }
    Image {
        anchors.fill: parent
        visible: showCachedFrame
        cache: false
        source: showCachedFrame ? "image://PixmapProvider/" + imageId : ""
        opacity: videoOpacity
    }
    AnimatedImage {
        anchors.centerIn: parent
        visible: animationVisible
        playing: animationVisible
        source: "qrc:/icons/icons/progress_animation.gif"
    }
    VlcVideoOutput {
        id: output
        anchors.fill: parent
        opacity: videoOpacity
    }
    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: errorMessage !== ""
        Image {
            id: errorIcon
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 32; height: 32; cache: true
            source: "qrc:/icons/icons/video_error.png"
        }
        Text {
            anchors.left: errorIcon.right
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            color: "white"; wrapMode: Text.Wrap
            text: errorMessage
        }
    }
}
