import QtQuick
import Zarnu.Theme

// The icon of a screen's header button, 24 px in the current text colour. Each time it is made
// (the screen is shown) it fades in while sliding down 50 px into place; under the pointer it
// shrinks a little and springs back when the pointer leaves, and its name shows under it.
Item {
    id: root

    // SVG path data in a 24-unit box.
    property string iconPath
    // The button's name, shown under it while the pointer rests on it or the link around it has
    // the keyboard focus.
    property string hint

    implicitWidth: 24
    implicitHeight: 24

    transform: Translate {
        id: shift
    }

    PathIcon {
        anchors.fill: parent
        fill: Theme.textColor
        path: root.iconPath
    }

    Hint {
        text: root.hint
        shown: hover.hovered || focusedLink
        immediate: focusedLink
        readonly property bool focusedLink: root.parent ? root.parent.activeFocus : false
    }

    Enter {
        id: entrance
        target: root
        shift: shift
        opacity: 0
        y: -50
        duration: 500
        curve: Theme.curve("ease-in-out")
    }

    HoverHandler {
        id: hover
        onHoveredChanged: {
            if (hovered) {
                settle.stop();
                shrink.restart();
            } else {
                shrink.stop();
                settle.start();
            }
        }
    }
    NumberAnimation {
        id: shrink
        target: root
        property: "scale"
        to: 0.9
        duration: 200
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.curve("ease-in-out")
    }
    Spring {
        id: settle
        target: root
        property: "scale"
        to: 1
        stiffness: 550
        damping: 30
    }

    Component.onCompleted: entrance.start()
}
