import QtQuick
import Zarnu.Theme

// The "enter" keyframes: the target comes from the given start values to its own resting state
// (opacity 1, no offset, scale 1, no rotation) in 150 ms on the "ease" curve, once. A start value
// left unset is the resting one, so it does not move. Offsets move `shift`, a Translate among the
// target's transforms, so that they leave the target's layout alone.
ParallelAnimation {
    id: enter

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
        target: enter.target
        property: "opacity"
        from: enter.opacity
        to: 1
        duration: enter.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: enter.curve
    }
    NumberAnimation {
        target: enter.target
        property: "scale"
        from: enter.scale
        to: 1
        duration: enter.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: enter.curve
    }
    NumberAnimation {
        target: enter.target
        property: "rotation"
        from: enter.rotation
        to: 0
        duration: enter.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: enter.curve
    }
    NumberAnimation {
        target: enter.shift
        property: "x"
        from: enter.x
        to: 0
        duration: enter.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: enter.curve
    }
    NumberAnimation {
        target: enter.shift
        property: "y"
        from: enter.y
        to: 0
        duration: enter.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: enter.curve
    }
}
