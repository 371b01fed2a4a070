import QtQuick
import QtQuick.Window
import Zarnu.Frame
import Zarnu.Settings

// The main window. Its size, title and flags come from the host's window record, which also
// shows it.
Window {
    id: window

    // Device routing starts once the first frame is on screen.
    Component.onCompleted: Routing.startAfterFirstFrame()

    Shell {
        anchors.fill: parent
    }
}
