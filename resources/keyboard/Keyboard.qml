import QtQuick 2.0
import QtQuick.Layouts 1.3
import QtQuick.VirtualKeyboard 2.1
import QtQuick.VirtualKeyboard.Settings 2.2
import QtQuick.VirtualKeyboard.Styles 2.1

// The page of the floating on-screen keyboard window (VirtualKeyboard). The window
// sets "language" and "keyboardSize" and listens to clear().
ColumnLayout {
    id: root
    spacing: 0
    width: keyboardSize

    // Code of the key that empties the focused field. The symbols pages keep the
    // smiley on 0xE000, so this must stay a different code.
    readonly property int clearKeyCode: 0xE100

    signal clear()
    property string language: "en_GB"
    property double keyboardSize: 600

    onLanguageChanged: VirtualKeyboardSettings.locale = language

    function setInputItem(item) {
        console.log("Keyboard input item:", item, "input context item:", InputContext.inputItem)
    }

    // Called when the keyboard shows. The module sets its shift key up for
    // the focused field (enabled; active at the start of a sentence) when the
    // field or its hints change while the input method counts its panel as
    // shown. A keyboard made after the field took the focus, or shown after
    // the change, heard of neither: told again, it sets the key up now.
    function shown() {
        InputContext.inputMethodHintsChanged()
    }

    // The strip above the keys that a finger drags the keyboard by.
    Rectangle {
        color: "transparent"
        Layout.fillWidth: true
        Layout.preferredHeight: 48
    }

    InputPanel {
        id: panel
        objectName: "panel"
        Layout.fillWidth: true

        Component.onCompleted: {
            VirtualKeyboardSettings.styleName = "kelpa"
            // The panel's selection handles follow the field's selection in
            // the field's own window: on the keyboard's window they would
            // lie anywhere. The fields show their selection themselves.
            for (var i = 0; i < children.length; ++i) {
                if (children[i].objectName === "selectionControl")
                    children[i].enabled = false
            }
            InputContext.inputEngine.virtualKeyClicked.connect(function(key, text, modifiers) {
                if (key === root.clearKeyCode)
                    root.clear()
            })
        }
    }
}
