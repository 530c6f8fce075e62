import QtQuick 2.0

// The item of a picture shape: its texture from the image provider, mirrored
// about its centre on the flipped axes. Changing imageId reloads the picture.
Rectangle {
    property string imageId: "0"
    property bool flipX: false
    property bool flipY: false
    color: "transparent"

    Image {
        anchors.fill: parent
        source: "image://PixmapProvider/" + parent.imageId
        cache: false
        transform: Scale {
            origin.x: width / 2
            origin.y: height / 2
            xScale: flipX ? -1 : 1
            yScale: flipY ? -1 : 1
        }
    }
}
