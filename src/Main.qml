import QtQuick
import QtQuick.Window
import Zarnu.Theme

Window {
    width: 400
    height: 600
    visible: true
    title: "Zarnu"
    flags: Qt.Window | Qt.FramelessWindowHint
    color: Theme.dark ? Theme.color("dark", 900) : Theme.color("light", 100)
}
