import QtQuick
import Zarnu.Theme

// A title bar button: 28 px high and a third of the room left by the gaps wide, corners of 8 px,
// a background that shows under the pointer, a hand pointer and its icon in the centre.
Item {
    id: button

    property alias icon: icon
    readonly property alias hovered: pointer.containsMouse
    property color hoverColour: Theme.dark ? Theme.color("dark", 800) : Theme.color("light", 50)
    // The border shown while the button has keyboard focus.
    property color focusColour: Theme.textColor

    signal clicked

    width: 80 / 3
    height: 28
    activeFocusOnTab: true
    Keys.onSpacePressed: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    Rectangle {
        id: background

        readonly property color hoverColour: button.hoverColour

        anchors.fill: parent
        radius: 8
        // Fading to the same colour at no opacity keeps the in-between shades free of grey.
        color: button.hovered ? hoverColour : Qt.rgba(hoverColour.r, hoverColour.g, hoverColour.b, 0)
        border.width: button.activeFocus ? 2 : 0
        border.color: button.focusColour

        Behavior on color {
            ColorAnimation {
                duration: 75
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.curve("colour-change")
            }
        }
    }

    WindowIcon {
        id: icon

        anchors.centerIn: parent
    }

    MouseArea {
        id: pointer

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
