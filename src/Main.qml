import QtQuick
import QtQuick.Window
import Zarnu.Frame

Window {
    width: 400
    height: 600
    visible: true
    title: "Zarnu"
    flags: Qt.Window | Qt.FramelessWindowHint

    Shell {
        anchors.fill: parent
    }
}
