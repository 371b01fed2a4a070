import QtQuick
import Zarnu.Theme

// One value of the record button's endless pulse: low → high → low in 3 s, ease-in-out on each
// half, from the moment it is made. restart() begins again from `low`. It holds still while its
// window is minimized or covered, where no one sees it, so such a window costs no animation ticks.
//
// The wave moves with every animation frame, but the target follows it in `steps` even steps
// each way: a step is under half a pixel of the halo's edge and about one colour level, which the
// eye cannot tell from a smooth motion, while each change of the target repaints the button's
// layers. So the button is drawn about 13 times a second instead of 60. Pulses started together
// step on the same frames, so their changes are drawn together.
SequentialAnimation {
    id: pulse

    property Item target
    property string property
    property real low
    property real high
    property bool inView: true
    property int steps: 20

    property real wave: 0
    // The step the target shows, 0 (`low`) to `steps` (`high`), and its value.
    property int step: 0
    readonly property real value: low + (high - low) * step / steps

    // The target follows only while the pulse runs, and keeps what it has when it stops: a spring
    // may move it then.
    property Binding follower: Binding {
        target: pulse.target
        property: pulse.property
        value: pulse.value
        when: pulse.running
        restoreMode: Binding.RestoreNone
    }

    loops: Animation.Infinite
    running: true
    paused: running && !inView
    onWaveChanged: step = Math.round(wave * steps)
    onStarted: step = 0

    NumberAnimation {
        target: pulse
        property: "wave"
        from: 0
        to: 1
        duration: 1500
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.curve("ease-in-out")
    }
    NumberAnimation {
        target: pulse
        property: "wave"
        from: 1
        to: 0
        duration: 1500
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.curve("ease-in-out")
    }
}
