// One entry of the news list: its picture, title, age and text. Reads the
// roles of RssNewsModel (title, description, link, imageUrl, ageText,
// picture) from the list's model.
import QtQuick 2.15

Item {
    id: entry

    signal tapped()

    height: Math.max(picture.height, texts.height) + 8 + 8

    Rectangle {
        id: placeholder
        x: 0
        y: 8
        width: 180
        height: 120
        color: "#4a4a4a"
        visible: imageUrl !== "" && thumbnail.status !== Image.Ready
    }

    Item {
        id: picture
        x: 0
        y: 8
        width: 180
        height: imageUrl !== "" ? 120 : 0

        Image {
            id: thumbnail
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            sourceSize: Qt.size(180, 120)
            source: model.picture
        }
    }

    Column {
        id: texts
        x: 180 + 16
        y: 8
        width: entry.width - 180 - 16
        spacing: 4

        Text {
            width: parent.width
            text: title
            textFormat: Text.PlainText
            color: "white"
            font.bold: true
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: ageText
            textFormat: Text.PlainText
            color: "#23B3AF"
            font.italic: true
            font.pixelSize: 12
        }
        Text {
            width: parent.width
            text: description
            textFormat: Text.StyledText
            color: "lightGray"
            font.pixelSize: 14
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: entry.tapped()
    }
}
