// One subscribed feed in the feed column: its site icon and name, filled
// when it is the current one, with the busy animation while its entries load.
import QtQuick 2.15

Item {
    id: entry

    property bool current: false
    property bool busy: false
    property string feedName
    property string feedAddress

    signal tapped()

    width: 190
    height: 45

    Rectangle {
        anchors.fill: parent
        color: entry.current ? "#00A7C9" : "transparent"
    }

    Image {
        x: 10
        y: 12
        width: 24
        height: 24
        sourceSize: Qt.size(24, 24)
        fillMode: Image.PreserveAspectFit
        cache: false
        source: favIconService === ""
                ? "qrc:/icons/svg/default_rss.svg"
                : "image://rssfeedicons/" + favIconRevision + "/" + Qt.btoa(entry.feedAddress)
    }

    Text {
        x: 45
        width: entry.width - 45 - 4
        anchors.verticalCenter: parent.verticalCenter
        text: entry.feedName
        textFormat: Text.PlainText
        color: "white"
        font.bold: true
        font.pixelSize: entry.current ? 21 : 18
        Behavior on font.pixelSize { NumberAnimation { duration: 300 } }
        elide: Text.ElideRight
    }

    AnimatedImage {
        anchors.centerIn: parent
        source: "images/busy.gif"
        visible: entry.current && entry.busy
        playing: visible
    }

    MouseArea {
        anchors.fill: parent
        onClicked: entry.tapped()
    }
}
