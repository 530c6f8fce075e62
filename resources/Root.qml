import QtQuick 2.12
import QtQuick.Controls 2.12

// The canvas's QML scene. The canvas adds the shape items, the resting layers
// and the background picture as children of the root; the named items below
// stay in the scene for the canvas's whole life. The keyboard's hidden input
// panel "hiddenInput" (HiddenInput.qml) joins them when text input is first
// used, since loading the keyboard's modules costs some megabytes.
Item {
    id: sceneRoot
    objectName: "sceneRoot"

    // Shown behind a shape in full screen.
    Rectangle {
        objectName: "fullScreenBackground"
        color: "white"
        visible: false
        anchors.fill: parent
    }

    // The ring of a tap-and-hold that fills while the finger stays down.
    ProgressBar {
        id: holdProgress
        objectName: "holdProgress"
        visible: false
        z: 10000
        width: 80
        height: 80
        from: 0.0
        to: 1.0
        value: 0.0
        background: Item {}
        contentItem: Canvas {
            id: ring
            anchors.fill: parent
            onPaint: {
                var ctx = getContext("2d");
                ctx.reset();
                ctx.strokeStyle = "#00A7C9";
                ctx.lineWidth = 8;
                ctx.beginPath();
                ctx.arc(width / 2, height / 2, height / 2 - 5, 0, holdProgress.value * 2 * Math.PI);
                ctx.stroke();
            }
        }
        onValueChanged: ring.requestPaint()
    }
}
