import QtQuick
import Zarnu.Theme

// The record screen's quiet line naming the languages in use ("English → Spanish"). Under the
// pointer it takes the full text colour, as a link does.
Text {
    id: root

    property real maximumWidth: Infinity

    width: Math.min(implicitWidth, maximumWidth)
    elide: Text.ElideRight
    font.pixelSize: 14
    lineHeightMode: Text.FixedHeight
    lineHeight: 20
    verticalAlignment: Text.AlignVCenter
    color: hover.hovered ? Theme.textColor
                         : (Theme.dark ? Theme.color("dark", 300) : Theme.color("dark", 500))

    Behavior on color {
        ColorAnimation {
            duration: Theme.colourChangeDuration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Theme.curve("colour-change")
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
}
