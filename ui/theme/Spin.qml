import QtQuick

// The "spin" keyframes: one clockwise turn of the target per second at constant speed, without
// end. Set `target` and `running`.
NumberAnimation {
    property: "rotation"
    from: 0
    to: 360
    duration: 1000
    loops: Animation.Infinite
}
