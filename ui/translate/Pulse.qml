import QtQuick
import Zarnu.Theme

// One value of the record button's endless pulse: low → high → low in 3 s, ease-in-out on each
// half, from the moment it is made. restart() begins again from `low`. It holds still while its
// window is minimized, where no one sees it, so a minimized window costs no animation ticks.
SequentialAnimation {
    id: pulse

    property Item target
    property string property
    property real low
    property real high
    property bool onScreen: true

    loops: Animation.Infinite
    running: true
    paused: running && !onScreen

    NumberAnimation {
        target: pulse.target
        property: pulse.property
        from: pulse.low
        to: pulse.high
        duration: 1500
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.curve("ease-in-out")
    }
    NumberAnimation {
        target: pulse.target
        property: pulse.property
        from: pulse.high
        to: pulse.low
        duration: 1500
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.curve("ease-in-out")
    }
}
