import QtQuick
import Zarnu.Theme
import Zarnu.Frame

// The content area's own vertical scroll bar, laid over its right edge: 10 px wide with a 1 px
// transparent border on its left and 1 px of spacing inside, a 7 px round-ended thumb and no track
// colour. It shows only while the pointer is in the area and the screen is taller than the area.
Item {
    id: bar

    required property Flickable flickable
    // Whether the pointer is inside the content area.
    property bool pointerInside: false
    // Whether the screen is taller than the area, as last checked.
    property bool taller: false
    readonly property alias thumb: thumb

    width: 10
    visible: taller && (pointerInside || hideDelay.running || pointer.pressed)

    onPointerInsideChanged: pointerInside ? hideDelay.stop() : hideDelay.restart()

    // The bar stays a little after the pointer has left.
    Timer {
        id: hideDelay

        interval: 600
    }

    // Sizes settle in bursts while a screen lays itself out; check once they have.
    Timer {
        id: recheck

        interval: 10
        onTriggered: bar.taller = bar.flickable.contentHeight > bar.flickable.height
    }

    Connections {
        target: bar.flickable

        function onHeightChanged() {
            recheck.restart();
        }
        function onContentHeightChanged() {
            recheck.restart();
        }
    }

    Component.onCompleted: recheck.restart()

    ScrollThumb {
        id: geometry

        track: bar.height - 2
        viewportHeight: bar.flickable.height
        contentHeight: bar.flickable.contentHeight
        contentY: bar.flickable.contentY
    }

    Rectangle {
        id: thumb

        x: 2
        y: 1 + geometry.position
        width: 7
        height: geometry.length
        radius: width / 2
        color: Theme.dark ? Theme.color("primary", 500) : Theme.color("primary", 700)
    }

    MouseArea {
        id: pointer

        // Where on the thumb it is held, from its top.
        property real grab: 0

        function follow(y) {
            bar.flickable.contentY = geometry.contentYFor(y - 1, grab);
        }

        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        onPressed: mouse => {
            const onTrack = mouse.y - 1;
            const onThumb = onTrack >= geometry.position && onTrack <= geometry.position + geometry.length;
            grab = onThumb ? onTrack - geometry.position : geometry.length / 2;
            follow(mouse.y);
        }
        onPositionChanged: mouse => follow(mouse.y)
        // The wheel goes on to the content area below, which scrolls as it always does.
        onWheel: wheel => wheel.accepted = false
    }
}
