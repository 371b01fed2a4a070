import QtQuick
import QtQuick.Shapes
import Zarnu.Theme

// A window button's icon: one SVG path drawn from its square drawing box into 16 × 16 px, filled
// or stroked 2 box units wide with round ends and joins, in the frame's text colour.
Shape {
    id: icon

    property string path
    // The side of the square drawing box the path is written in.
    property real box: 24
    property bool filled: true

    width: 16
    height: 16
    // Multisampling smooths the curved and slanted edges.
    layer.enabled: true
    layer.samples: 4

    ShapePath {
        scale: Qt.size(icon.width / icon.box, icon.height / icon.box)
        fillColor: icon.filled ? Theme.textColor : "transparent"
        strokeColor: icon.filled ? "transparent" : Theme.textColor
        strokeWidth: icon.filled ? -1 : 2 * icon.width / icon.box
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin

        PathSvg {
            path: icon.path
        }
    }
}
