import QtQuick.VirtualKeyboard 2.1

// The lesson scene's hidden input panel "hiddenInput": it registers the
// virtual keyboard's input context before a field of the lesson window takes
// the focus, so that the input method shows no keyboard window of its own (the
// visible keyboard is the program's VirtualKeyboard window). The canvas makes
// it on first use (SceneKeyboardInput), not with the scene.
InputPanel {
    objectName: "hiddenInput"
    visible: false
}
