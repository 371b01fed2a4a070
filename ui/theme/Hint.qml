import QtQuick
import QtQuick.Templates as T
// The module's own singleton comes in by name only through its import.
import Zarnu.Theme

// The name of a small button, shown under it once the pointer has rested on it for a moment, or
// at once while it has the keyboard focus; the record button's tooltip look, a size smaller. It
// stays inside the window.
T.ToolTip {
    id: tip

    // The button is hovered or focused.
    property bool shown
    property bool immediate

    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height + 6 : 0
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    visible: shown && text !== ""
    delay: immediate ? 0 : 500
    timeout: -1
    margins: 4
    closePolicy: T.Popup.NoAutoClose
    enter: null
    exit: null
    topPadding: 2
    bottomPadding: 2
    leftPadding: 8
    rightPadding: 8

    background: Rectangle {
        radius: height / 2
        color: Theme.dark ? "white" : Theme.color("dark", 950)
    }
    contentItem: Text {
        text: tip.text
        color: Theme.dark ? Theme.color("dark", 950) : Theme.color("light", 50)
        font.pixelSize: 14
        lineHeightMode: Text.FixedHeight
        lineHeight: 20
        verticalAlignment: Text.AlignVCenter
    }
}
