import QtQuick 2.8
import QtQuick.Window 2.2
import QtQuick.Controls 2.2
import QtQuick.Extras 1.4
import QtQuick.Extras.Private 1.0
import QtQuick.Controls.Styles 1.4

// Count-down wheels of the stopwatches: minutes and seconds, 0 to 59 each.
Rectangle {
    id: root
    color: "black"

    signal valueChanged()

    function setTumbler(min, sec) {
        tumbler.setCurrentIndexAt(0, min)
        tumbler.setCurrentIndexAt(1, sec)
    }

    // As many rows as fit at 30 px each, but 3, 5 or 7 so one row is centred.
    function itemCount(height) {
        if (height / 30 >= 7)
            return 7
        if (height / 30 >= 5)
            return 5
        return 3
    }

    Tumbler {
        id: tumbler
        height: root.height

        style: TumblerStyle {
            id: tumblerStyle
            padding.left: 0
            padding.right: 0
            padding.top: 0
            padding.bottom: 0
            frame: Item {}
            visibleItemCount: root.itemCount(root.height)

            background: Rectangle {
                gradient: Gradient {
                    GradientStop { position: 0.00; color: "#000000" }
                    GradientStop { position: 0.12; color: "#111111" }
                    GradientStop { position: 0.24; color: "#222222" }
                    GradientStop { position: 0.39; color: "#333333" }
                    GradientStop { position: 0.61; color: "#333333" }
                    GradientStop { position: 0.76; color: "#222222" }
                    GradientStop { position: 0.88; color: "#111111" }
                    GradientStop { position: 1.00; color: "#000000" }
                }
            }

            delegate: Item {
                implicitHeight: root.height / tumblerStyle.visibleItemCount
                opacity: 0.4 + Math.max(0, 1 - Math.abs(styleData.displacement)) * 0.6

                Text {
                    anchors.centerIn: parent
                    text: styleData.value
                    color: "#FFFFFF"
                    font.pointSize: 14
                }
            }
        }

        TumblerColumn {
            objectName: "minutesTumbler"
            width: root.width / 2 - 4
            model: 60
            onCurrentIndexChanged: root.valueChanged()
        }

        TumblerColumn {
            objectName: "secondsTumbler"
            width: root.width / 2 - 4
            model: 60
            onCurrentIndexChanged: root.valueChanged()
        }
    }
}
