import QtQuick
import QtQuick.Window
import Zarnu.Window

// Closes itself through the host as soon as it is shown.
Window {
    onVisibleChanged: if (visible)
        WindowHost.call("main", "close")
}
