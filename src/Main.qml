import QtQuick
import QtQuick.Window
import Zarnu.Frame

// The main window. Its size, title and flags come from the host's window record, which also
// shows it.
Window {
    id: window

    Shell {
        anchors.fill: parent
    }
}
