import QtQuick 2.12

// The page picture of a sound shape: its thumbnail address, else the player icon.
Rectangle {
    color: "transparent"
    property string background: ""
    property string errorMessage: ""

    Image {
        anchors.fill: parent
        visible: background === ""
        source: "qrc:/icons/svg/audio_player.svg"
        fillMode: Image.PreserveAspectFit
    }
    Image {
        anchors.fill: parent
        visible: background !== ""
        source: background
    }
    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: errorMessage !== ""
        Row {
            anchors.fill: parent
            Image { width: 32; height: 32; cache: true; source: "qrc:/icons/icons/video_error.png" }
            Text { width: parent.width - 32; color: "white"; wrapMode: Text.Wrap; text: errorMessage }
        }
    }
}
