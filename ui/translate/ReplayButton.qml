import QtQuick
import Zarnu.Theme

// A small round button beside the translated text that plays the translated speech again. A
// click, or Space or Enter while it has the keyboard focus, presses it.
Item {
    id: root

    signal pressed

    implicitWidth: 28
    implicitHeight: 28
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: "Play the translation again"
    Accessible.onPressAction: root.pressed()
    Keys.onSpacePressed: root.pressed()
    Keys.onReturnPressed: root.pressed()
    Keys.onEnterPressed: root.pressed()

    // The focus ring and the hover shade: a disc behind the icon.
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: hover.hovered ? (Theme.dark ? Theme.color("dark", 700) : Theme.color("light", 700))
                             : "transparent"
        border.width: root.activeFocus ? 2 : 0
        border.color: Theme.dark ? Theme.color("primary", 500) : Theme.color("primary", 700)

        Behavior on color {
            ColorAnimation {
                duration: Theme.colourChangeDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.curve("colour-change")
            }
        }
    }

    PathIcon {
        anchors.centerIn: parent
        width: 20
        height: 20
        fill: Theme.textColor
        // A circular arrow turning back to the start.
        path: "M12 5V1L7 6l5 5V7c3.31 0 6 2.69 6 6s-2.69 6-6 6-6-2.69-6-6H4c0 4.42 3.58 8 8 8s8-3.58 8-8-3.58-8-8-8z"
    }

    Hint {
        text: "Replay"
        shown: hover.hovered || root.activeFocus
        immediate: root.activeFocus
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.pressed()
    }
}
