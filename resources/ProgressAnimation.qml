import QtQuick 2.0

// Shown by a document shape while its file is being converted: an optional
// background picture under the animated progress image.
Rectangle {
    property string background: ""
    color: "white"

    Image {
        anchors.fill: parent
        source: parent.background
        visible: parent.background !== ""
        fillMode: Image.PreserveAspectFit
    }
    AnimatedImage {
        anchors.fill: parent
        source: "qrc:/icons/icons/progress_animation.gif"
        fillMode: Image.PreserveAspectFit
        playing: true
    }
}
