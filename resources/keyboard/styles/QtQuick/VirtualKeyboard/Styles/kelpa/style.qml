import QtQuick 2.7
import QtQuick.VirtualKeyboard 2.1
import QtQuick.VirtualKeyboard.Styles 2.1

// The "kelpa" look of the on-screen keyboard: dark keys on a grey board, green
// accents, Lato Light labels. Sizes are in design units of a 2560 x 800 board and
// scale with scaleHint.
KeyboardStyle {
    id: currentStyle

    readonly property string fontFamily: "Lato Light"
    readonly property real keyBackgroundMargin: Math.round(13 * scaleHint)
    readonly property real keyContentMargin: Math.round(45 * scaleHint)
    readonly property real keyIconScale: scaleHint * 0.6
    readonly property string images: "images/"

    readonly property color keyColor: "#383533"
    readonly property color backspaceKeyColor: "#23211E"
    readonly property color functionKeyColor: "#1e1b18"
    readonly property color spaceKeyColor: "#35322f"
    readonly property color accentColor: "#80c342"
    readonly property color capsLockColor: "#5a892e"
    readonly property color keyTextColor: "white"
    readonly property color smallTextColor: "gray"
    readonly property color listTextColor: "#5CAA15"
    readonly property color listBorderColor: "#929495"

    keyboardDesignWidth: 2560
    keyboardDesignHeight: 800
    keyboardRelativeLeftMargin: 114 / keyboardDesignWidth
    keyboardRelativeRightMargin: 114 / keyboardDesignWidth
    keyboardRelativeTopMargin: 13 / keyboardDesignHeight
    keyboardRelativeBottomMargin: 86 / keyboardDesignHeight

    keyboardBackground: Rectangle {
        color: "#6A6A6A"
    }

    keyPanel: KeyPanel {
        id: keyPanel
        Rectangle {
            id: keyBackground
            radius: 5
            color: keyColor
            anchors.fill: keyPanel
            anchors.margins: keyBackgroundMargin
            Text {
                id: keySmallText
                text: control ? control.smallText : ""
                visible: !!control && control.smallTextVisible
                color: smallTextColor
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: keyContentMargin / 3
                font {
                    family: fontFamily
                    weight: Font.Light
                    pixelSize: 38 * scaleHint
                    capitalization: control && control.uppercased ? Font.AllUppercase : Font.MixedCase
                }
            }
            Text {
                id: keyText
                text: control ? control.displayText : ""
                color: keyTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                anchors.fill: parent
                anchors.leftMargin: keyContentMargin / 2
                anchors.rightMargin: keyContentMargin / 2
                anchors.topMargin: keyContentMargin / 2
                anchors.bottomMargin: keyContentMargin / 2
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                font {
                    family: fontFamily
                    weight: Font.Light
                    pixelSize: 52 * scaleHint
                    capitalization: control && control.uppercased ? Font.AllUppercase : Font.MixedCase
                }
            }
        }
        states: [
            State {
                name: "pressed"
                when: !!control && control.pressed
                PropertyChanges { target: keyBackground; opacity: 0.75 }
                PropertyChanges { target: keyText; opacity: 0.5 }
            },
            State {
                name: "disabled"
                when: !!control && !control.enabled
                PropertyChanges { target: keyBackground; opacity: 0.75 }
                PropertyChanges { target: keyText; opacity: 0.05 }
            }
        ]
    }

    backspaceKeyPanel: KeyPanel {
        id: backspaceKeyPanel
        Rectangle {
            id: backspaceKeyBackground
            radius: 5
            color: backspaceKeyColor
            anchors.fill: backspaceKeyPanel
            anchors.margins: keyBackgroundMargin
            Image {
                id: backspaceKeyIcon
                anchors.centerIn: parent
                sourceSize.width: 159 * keyIconScale
                sourceSize.height: 88 * keyIconScale
                smooth: false
                source: images + "backspace-868482.svg"
            }
        }
        states: [
            State {
                name: "pressed"
                when: !!control && control.pressed
                PropertyChanges { target: backspaceKeyBackground; opacity: 0.75 }
                PropertyChanges { target: backspaceKeyIcon; opacity: 0.5 }
            },
            State {
                name: "disabled"
                when: !!control && !control.enabled
                PropertyChanges { target: backspaceKeyBackground; opacity: 0.75 }
                PropertyChanges { target: backspaceKeyIcon; opacity: 0.05 }
            }
        ]
    }

    languageKeyPanel: KeyPanel {
        id: languageKeyPanel
        Rectangle {
            id: languageKeyBackground
            radius: 5
            color: functionKeyColor
            anchors.fill: languageKeyPanel
            anchors.margins: keyBackgroundMargin
            Image {
                id: languageKeyIcon
                anchors.centerIn: parent
                sourceSize.width: 144 * keyIconScale
                sourceSize.height: 144 * keyIconScale
                smooth: false
                source: images + "globe-868482.svg"
            }
        }
        states: [
            State {
                name: "pressed"
                when: !!control && control.pressed
                PropertyChanges { target: languageKeyBackground; opacity: 0.75 }
                PropertyChanges { target: languageKeyIcon; opacity: 0.5 }
            },
            State {
                name: "disabled"
                when: !!control && !control.enabled
                PropertyChanges { target: languageKeyBackground; opacity: 0.75 }
                PropertyChanges { target: languageKeyIcon; opacity: 0.05 }
            }
        ]
    }

    enterKeyPanel: KeyPanel {
        id: enterKeyPanel
        Rectangle {
            id: enterKeyBackground
            radius: 5
            color: functionKeyColor
            anchors.fill: enterKeyPanel
            anchors.margins: keyBackgroundMargin
            Image {
                id: enterKeyIcon
                visible: enterKeyText.text.length === 0
                anchors.centerIn: parent
                readonly property size enterKeyIconSize: {
                    switch (control ? control.actionId : EnterKeyAction.None) {
                    case EnterKeyAction.Go:
                    case EnterKeyAction.Send:
                    case EnterKeyAction.Next:
                    case EnterKeyAction.Done:
                        return Qt.size(170, 119)
                    case EnterKeyAction.Search:
                        return Qt.size(148, 148)
                    default:
                        return Qt.size(211, 80)
                    }
                }
                sourceSize.width: enterKeyIconSize.width * keyIconScale
                sourceSize.height: enterKeyIconSize.height * keyIconScale
                smooth: false
                source: {
                    switch (control ? control.actionId : EnterKeyAction.None) {
                    case EnterKeyAction.Go:
                    case EnterKeyAction.Send:
                    case EnterKeyAction.Next:
                    case EnterKeyAction.Done:
                        return images + "check-868482.svg"
                    case EnterKeyAction.Search:
                        return images + "search-868482.svg"
                    default:
                        return images + "enter-868482.svg"
                    }
                }
            }
            Text {
                id: enterKeyText
                visible: text.length !== 0
                text: control && control.actionId !== EnterKeyAction.None ? control.displayText : ""
                clip: true
                fontSizeMode: Text.HorizontalFit
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                anchors.fill: parent
                anchors.margins: Math.round(42 * scaleHint)
                color: accentColor
                font {
                    family: fontFamily
                    weight: Font.Light
                    pixelSize: 44 * scaleHint
                    capitalization: Font.AllUppercase
                }
            }
        }
        states: [
            State {
                name: "pressed"
                when: !!control && control.pressed
                PropertyChanges { target: enterKeyBackground; opacity: 0.75 }
                PropertyChanges { target: enterKeyIcon; opacity: 0.5 }
                PropertyChanges { target: enterKeyText; opacity: 0.5 }
            },
            State {
                name: "disabled"
                when: !!control && !control.enabled
                PropertyChanges { target: enterKeyBackground; opacity: 0.75 }
                PropertyChanges { target: enterKeyIcon; opacity: 0.05 }
                PropertyChanges { target: enterKeyText; opacity: 0.05 }
            }
        ]
    }

    hideKeyPanel: KeyPanel {
        id: hideKeyPanel
        Rectangle {
            id: hideKeyBackground
            radius: 5
            color: functionKeyColor
            anchors.fill: hideKeyPanel
            anchors.margins: keyBackgroundMargin
            Image {
                id: hideKeyIcon
                anchors.centerIn: parent
                sourceSize.width: 144 * keyIconScale
                sourceSize.height: 127 * keyIconScale
                smooth: false
                source: images + "hidekeyboard-868482.svg"
            }
        }
        states: [
            State {
                name: "pressed"
                when: !!control && control.pressed
                PropertyChanges { target: hideKeyBackground; opacity: 0.75 }
                PropertyChanges { target: hideKeyIcon; opacity: 0.5 }
            },
            State {
                name: "disabled"
                when: !!control && !control.enabled
                PropertyChanges { target: hideKeyBackground; opacity: 0.75 }
                PropertyChanges { target: hideKeyIcon; opacity: 0.05 }
            }
        ]
    }

    shiftKeyPanel: KeyPanel {
        id: shiftKeyPanel
        Rectangle {
            id: shiftKeyBackground
            radius: 5
            color: functionKeyColor
            anchors.fill: shiftKeyPanel
            anchors.margins: keyBackgroundMargin
            Image {
                id: shiftKeyIcon
                anchors.centerIn: parent
                sourceSize.width: 144 * keyIconScale
                sourceSize.height: 134 * keyIconScale
                smooth: false
                source: images + "shift-868482.svg"
            }
            states: [
                State {
                    name: "capsLockActive"
                    when: InputContext.capsLockActive
                    PropertyChanges { target: shiftKeyBackground; color: capsLockColor }
                    PropertyChanges { target: shiftKeyIcon; source: images + "shift-c5d6b6.svg" }
                },
                State {
                    name: "shiftActive"
                    when: InputContext.shiftActive
                    PropertyChanges { target: shiftKeyIcon; source: images + "shift-80c342.svg" }
                }
            ]
        }
        states: [
            State {
                name: "pressed"
                when: !!control && control.pressed
                PropertyChanges { target: shiftKeyBackground; opacity: 0.75 }
                PropertyChanges { target: shiftKeyIcon; opacity: 0.5 }
            },
            State {
                name: "disabled"
                when: !!control && !control.enabled
                PropertyChanges { target: shiftKeyBackground; opacity: 0.75 }
                PropertyChanges { target: shiftKeyIcon; opacity: 0.05 }
            }
        ]
    }

    spaceKeyPanel: KeyPanel {
        id: spaceKeyPanel
        Rectangle {
            id: spaceKeyBackground
            radius: 5
            color: spaceKeyColor
            anchors.fill: spaceKeyPanel
            anchors.margins: keyBackgroundMargin
            // The input locale: white right after a change, grey a second later.
            Text {
                id: spaceKeyText
                text: Qt.locale(InputContext.locale).nativeLanguageName
                color: keyTextColor
                anchors.centerIn: parent
                font {
                    family: fontFamily
                    weight: Font.Light
                    pixelSize: 48 * scaleHint
                }
            }
            Timer {
                id: localeIndicatorTimer
                interval: 1000
                onTriggered: spaceKeyText.color = smallTextColor
            }
            Connections {
                target: InputContext
                function onLocaleChanged() {
                    spaceKeyText.color = keyTextColor
                    localeIndicatorTimer.restart()
                }
            }
            Component.onCompleted: localeIndicatorTimer.start()
        }
        states: [
            State {
                name: "pressed"
                when: !!control && control.pressed
                PropertyChanges { target: spaceKeyBackground; opacity: 0.75 }
            },
            State {
                name: "disabled"
                when: !!control && !control.enabled
                PropertyChanges { target: spaceKeyBackground; opacity: 0.75 }
            }
        ]
    }

    symbolKeyPanel: KeyPanel {
        id: symbolKeyPanel
        Rectangle {
            id: symbolKeyBackground
            radius: 5
            color: functionKeyColor
            anchors.fill: symbolKeyPanel
            anchors.margins: keyBackgroundMargin
            Text {
                id: symbolKeyText
                text: control ? control.displayText : ""
                color: keyTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                anchors.fill: parent
                anchors.margins: keyContentMargin / 2
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                font {
                    family: fontFamily
                    weight: Font.Light
                    pixelSize: 44 * scaleHint
                    capitalization: Font.AllUppercase
                }
            }
        }
        states: [
            State {
                name: "pressed"
                when: !!control && control.pressed
                PropertyChanges { target: symbolKeyBackground; opacity: 0.75 }
                PropertyChanges { target: symbolKeyText; opacity: 0.5 }
            },
            State {
                name: "disabled"
                when: !!control && !control.enabled
                PropertyChanges { target: symbolKeyBackground; opacity: 0.75 }
                PropertyChanges { target: symbolKeyText; opacity: 0.05 }
            }
        ]
    }

    modeKeyPanel: KeyPanel {
        id: modeKeyPanel
        Rectangle {
            id: modeKeyBackground
            radius: 5
            color: functionKeyColor
            anchors.fill: modeKeyPanel
            anchors.margins: keyBackgroundMargin
            Text {
                id: modeKeyText
                text: control ? control.displayText : ""
                color: keyTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                anchors.fill: parent
                anchors.margins: keyContentMargin / 2
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                font {
                    family: fontFamily
                    weight: Font.Light
                    pixelSize: 44 * scaleHint
                    capitalization: Font.AllUppercase
                }
            }
            Rectangle {
                id: modeKeyIndicator
                implicitHeight: parent.height * 0.1
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: parent.width * 0.4
                anchors.rightMargin: parent.width * 0.4
                anchors.bottomMargin: parent.height * 0.12
                radius: 3
                color: control && control.mode ? accentColor : spaceKeyColor
            }
        }
        states: [
            State {
                name: "pressed"
                when: !!control && control.pressed
                PropertyChanges { target: modeKeyBackground; opacity: 0.75 }
                PropertyChanges { target: modeKeyText; opacity: 0.5 }
            },
            State {
                name: "disabled"
                when: !!control && !control.enabled
                PropertyChanges { target: modeKeyBackground; opacity: 0.75 }
                PropertyChanges { target: modeKeyText; opacity: 0.05 }
            }
        ]
    }

    handwritingKeyPanel: KeyPanel {
        id: handwritingKeyPanel
        Rectangle {
            id: handwritingKeyBackground
            radius: 5
            color: spaceKeyColor
            anchors.fill: handwritingKeyPanel
            anchors.margins: keyBackgroundMargin
            Image {
                id: handwritingKeyIcon
                anchors.centerIn: parent
                sourceSize.width: 127 * keyIconScale
                sourceSize.height: 127 * keyIconScale
                smooth: false
                source: control && control.mode ? images + "textmode-868482.svg" : images + "handwriting-868482.svg"
            }
        }
        states: [
            State {
                name: "pressed"
                when: !!control && control.pressed
                PropertyChanges { target: handwritingKeyBackground; opacity: 0.75 }
                PropertyChanges { target: handwritingKeyIcon; opacity: 0.5 }
            },
            State {
                name: "disabled"
                when: !!control && !control.enabled
                PropertyChanges { target: handwritingKeyBackground; opacity: 0.75 }
                PropertyChanges { target: handwritingKeyIcon; opacity: 0.05 }
            }
        ]
    }

    characterPreviewMargin: 0
    characterPreviewDelegate: Item {
        property string text
        id: characterPreview
        Rectangle {
            id: characterPreviewBackground
            anchors.fill: parent
            color: "#5d5b59"
            radius: 5
            Text {
                id: characterPreviewText
                color: keyTextColor
                text: characterPreview.text
                fontSizeMode: Text.HorizontalFit
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                anchors.fill: parent
                anchors.margins: Math.round(48 * scaleHint)
                font {
                    family: fontFamily
                    weight: Font.Light
                    pixelSize: 82 * scaleHint
                }
            }
        }
    }

    alternateKeysListItemWidth: 99 * scaleHint
    alternateKeysListItemHeight: 150 * scaleHint
    alternateKeysListDelegate: Item {
        id: alternateKeysListItem
        width: alternateKeysListItemWidth
        height: alternateKeysListItemHeight
        Text {
            id: listItemText
            text: model.text
            color: "#868482"
            font {
                family: fontFamily
                weight: Font.Light
                pixelSize: 52 * scaleHint
            }
            anchors.centerIn: parent
        }
        states: State {
            name: "current"
            when: alternateKeysListItem.ListView.isCurrentItem
            PropertyChanges { target: listItemText; color: keyTextColor }
        }
    }
    alternateKeysListHighlight: Rectangle {
        color: "#5d5b59"
        radius: 5
    }
    alternateKeysListBackground: Rectangle {
        color: "#1e1b18"
        radius: 5
    }

    selectionListHeight: 85 * scaleHint
    selectionListDelegate: SelectionListItem {
        id: selectionListItem
        width: Math.round(selectionListLabel.width + selectionListLabel.anchors.leftMargin * 2)
        Text {
            id: selectionListLabel
            anchors.left: parent.left
            anchors.leftMargin: Math.round((compactSelectionList ? 50 : 140) * scaleHint)
            anchors.verticalCenter: parent.verticalCenter
            text: model.display
            color: accentColor
            font {
                family: fontFamily
                weight: Font.Light
                pixelSize: 44 * scaleHint
            }
        }
        Rectangle {
            id: selectionListSeparator
            width: 4 * scaleHint
            height: 36 * scaleHint
            radius: 2
            color: spaceKeyColor
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.left
        }
        states: State {
            name: "current"
            when: selectionListItem.ListView.isCurrentItem
            PropertyChanges { target: selectionListLabel; color: keyTextColor }
        }
    }
    readonly property bool compactSelectionList: false
    selectionListBackground: Rectangle {
        color: "#1e1b18"
    }
    selectionListAdd: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1.0; duration: 200 }
    }
    selectionListRemove: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: 200 }
    }

    navigationHighlight: Rectangle {
        color: "transparent"
        border.color: "yellow"
        border.width: 5
    }

    traceInputKeyPanelDelegate: TraceInputKeyPanel {
        id: traceInputKeyPanel
        traceMargins: keyBackgroundMargin
        Rectangle {
            id: traceInputKeyPanelBackground
            radius: 5
            color: spaceKeyColor
            anchors.fill: traceInputKeyPanel
            anchors.margins: keyBackgroundMargin
        }
    }

    traceCanvasDelegate: TraceCanvas {
        id: traceCanvas
        onAvailableChanged: {
            if (!available)
                return
            var ctx = getContext("2d")
            ctx.lineWidth = 10 * scaleHint
            ctx.lineCap = "round"
            ctx.strokeStyle = Qt.rgba(0xFF, 0xFF, 0xFF)
            ctx.fillStyle = ctx.strokeStyle
        }
        autoDestroyDelay: 800
        onTraceChanged: if (trace === null) opacity = 0
        Behavior on opacity { PropertyAnimation { easing.type: Easing.OutCubic; duration: 150 } }
    }

    popupListDelegate: SelectionListItem {
        property real cursorAnchor: popupListLabel.x + popupListLabel.width
        id: popupListItem
        width: popupListLabel.width + popupListLabel.anchors.leftMargin * 2
        height: popupListLabel.height + popupListLabel.anchors.topMargin * 2
        Text {
            id: popupListLabel
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.leftMargin: popupListLabel.height / 2
            anchors.topMargin: popupListLabel.height / 3
            text: model.display
            color: listTextColor
            font {
                family: fontFamily
                weight: Font.Light
                pixelSize: Qt.inputMethod.cursorRectangle.height * 0.8
            }
        }
        states: State {
            name: "current"
            when: popupListItem.ListView.isCurrentItem
            PropertyChanges { target: popupListLabel; color: "black" }
        }
    }
    popupListBackground: Item {
        Rectangle {
            width: parent.width
            height: parent.height
            color: "white"
            border.width: 1
            border.color: listBorderColor
        }
    }
    popupListAdd: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1.0; duration: 200 }
    }
    popupListRemove: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: 200 }
    }

    languagePopupListEnabled: true
    languageListDelegate: SelectionListItem {
        id: languageListItem
        width: languageNameTextMetrics.width * 17
        height: languageNameTextMetrics.height + languageListLabel.anchors.topMargin + languageListLabel.anchors.bottomMargin
        Text {
            id: languageListLabel
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.leftMargin: languageNameTextMetrics.height / 2
            anchors.rightMargin: anchors.leftMargin
            anchors.topMargin: languageNameTextMetrics.height / 3
            anchors.bottomMargin: anchors.topMargin
            text: languageNameFormatter.elidedText
            color: listTextColor
            font {
                family: fontFamily
                weight: Font.Light
                pixelSize: 44 * scaleHint
            }
        }
        TextMetrics {
            id: languageNameTextMetrics
            font {
                family: fontFamily
                weight: Font.Light
                pixelSize: 44 * scaleHint
            }
            text: "X"
        }
        TextMetrics {
            id: languageNameFormatter
            font {
                family: fontFamily
                weight: Font.Light
                pixelSize: 44 * scaleHint
            }
            elide: Text.ElideRight
            elideWidth: languageListItem.width - languageListLabel.anchors.leftMargin - languageListLabel.anchors.rightMargin
            text: model.displayName
        }
        states: State {
            name: "current"
            when: languageListItem.ListView.isCurrentItem
            PropertyChanges { target: languageListLabel; color: "black" }
        }
    }
    languageListHighlight: Rectangle {
        color: "#e6e6e6"
    }
    languageListBackground: Rectangle {
        color: "white"
        border.width: 1
        border.color: listBorderColor
    }
    languageListAdd: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1.0; duration: 200 }
    }
    languageListRemove: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: 200 }
    }

    selectionHandle: Image {
        sourceSize.width: 20
        source: images + "selectionhandle-bottom.svg"
    }

    fullScreenInputContainerBackground: Rectangle {
        color: "#FFF"
    }
    fullScreenInputBackground: Rectangle {
        color: "#FFF"
    }
    fullScreenInputMargins: Math.round(15 * scaleHint)
    fullScreenInputPadding: Math.round(30 * scaleHint)
    fullScreenInputCursor: Rectangle {
        width: 1
        color: "#000"
        visible: parent.blinkStatus
    }
    fullScreenInputFont.family: fontFamily
    fullScreenInputFont.pixelSize: 58 * scaleHint
    fullScreenInputColor: "#000"
    fullScreenInputSelectionColor: accentColor
    fullScreenInputSelectedTextColor: keyTextColor
}
