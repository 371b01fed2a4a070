import QtQuick
import Zarnu.Theme

// A window button's icon: one SVG path drawn from its square drawing box into 16 × 16 px, filled
// or stroked 2 box units wide with round ends and joins, in the frame's text colour.
PathIcon {
    property bool filled: true

    width: 16
    height: 16
    fill: filled ? Theme.textColor : "transparent"
    stroke: filled ? "transparent" : Theme.textColor
    strokeWidth: 2
}
