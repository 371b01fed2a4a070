import QtQuick
import Zarnu.Theme

// The "slow" keyframes: over one cycle the target turns once clockwise in the first half and
// back in the second, easing out on each half; every second cycle is played backwards in time,
// so there each half starts slowly and ends fast. Repeats without end; set `target` and `running`.
SequentialAnimation {
    id: slow

    property Item target
    // The angle the keyframes turn: the item's own rotation unless another is named.
    property string property: "rotation"
    // The length of one cycle in milliseconds.
    property int cycle: 10000

    loops: Animation.Infinite

    // Forward cycle.
    NumberAnimation {
        target: slow.target
        property: slow.property
        from: 0
        to: 360
        duration: slow.cycle / 2
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.curve("ease-out")
    }
    NumberAnimation {
        target: slow.target
        property: slow.property
        from: 360
        to: 0
        duration: slow.cycle / 2
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.curve("ease-out")
    }
    // The same cycle played backwards: its second half first, each half reversed in time, which
    // turns ease-out into ease-in.
    NumberAnimation {
        target: slow.target
        property: slow.property
        from: 0
        to: 360
        duration: slow.cycle / 2
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.curve("ease-in")
    }
    NumberAnimation {
        target: slow.target
        property: slow.property
        from: 360
        to: 0
        duration: slow.cycle / 2
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.curve("ease-in")
    }
}
