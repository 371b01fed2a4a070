import QtQuick
import Zarnu.Theme
import Zarnu.Translate

// The idle or recording icon of the record button: filled from the start, its white outline drawn
// along the path each time it comes into view. While `hovered`, it grows and rises.
Item {
    id: root

    property string path
    property real box: 24
    property real size: 64
    property color fill
    // How many outline lengths the 2 s drawing runs through (see RecordButtonLook).
    property real drawnLengths: 1
    property bool hovered: false
    // 0 → 1 over the drawing's 2 s, eased.
    property real drawing: 1
    readonly property alias icon: icon

    width: size
    height: size

    transform: Translate {
        y: rise.value
    }
    scale: grow.value

    OutlinedIcon {
        id: icon
        anchors.fill: parent
        path: root.path
        box: root.box
        fill: root.fill
        outline: "white"
        outlineWidth: 1
        drawn: Math.min(1, root.drawing * root.drawnLengths)
    }

    NumberAnimation {
        id: draw
        target: root
        property: "drawing"
        from: 0
        to: 1
        duration: 2000
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.curve("ease-in-out")
    }

    Spring {
        id: grow
        to: root.hovered ? 1.1 : 1
        stiffness: 550
        damping: 30
    }
    Spring {
        id: rise
        to: root.hovered ? -5 : 0
        stiffness: 500
        damping: 25
    }

    onVisibleChanged: if (visible) draw.restart()
    Component.onCompleted: if (visible) draw.restart()
}
