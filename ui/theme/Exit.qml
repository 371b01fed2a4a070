import QtQuick
import Zarnu.Theme

// The "exit" keyframes: the target goes from its own resting state (opacity 1, no offset, scale
// 1, no rotation) to the given end values in 150 ms on the "ease" curve, once. An end value left
// unset is the resting one, so it does not move. Offsets move `shift`, a Translate among the
// target's transforms, so that they leave the target's layout alone.
ParallelAnimation {
    id: exit

    property Item target
    property Translate shift
    property real opacity: 1
    property real x: 0
    property real y: 0
    property real scale: 1
    property real rotation: 0
    property int duration: 150
    property var curve: Theme.curve("ease")

    NumberAnimation {
        target: exit.target
        property: "opacity"
        from: 1
        to: exit.opacity
        duration: exit.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: exit.curve
    }
    NumberAnimation {
        target: exit.target
        property: "scale"
        from: 1
        to: exit.scale
        duration: exit.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: exit.curve
    }
    NumberAnimation {
        target: exit.target
        property: "rotation"
        from: 0
        to: exit.rotation
        duration: exit.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: exit.curve
    }
    NumberAnimation {
        target: exit.shift
        property: "x"
        from: 0
        to: exit.x
        duration: exit.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: exit.curve
    }
    NumberAnimation {
        target: exit.shift
        property: "y"
        from: 0
        to: exit.y
        duration: exit.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: exit.curve
    }
}
