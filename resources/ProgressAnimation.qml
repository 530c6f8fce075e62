import QtQuick 2.0

// Shown by a document shape while its file is being converted: an optional
// background picture under the animated progress image (white strokes, so
// the panel is dark, as the board's panels are).
Rectangle {
    property string background: ""
    color: "#383838"
    radius: 8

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
