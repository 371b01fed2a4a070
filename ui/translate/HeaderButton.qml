import QtQuick
import Zarnu.Theme
import Zarnu.Translate

// The person icon of the screen's header button, in the current text colour. Each time it is
// made (the screen is shown) it fades in while sliding down 50 px into place; under the pointer
// it shrinks a little and springs back when the pointer leaves.
Item {
    id: root

    implicitWidth: 24
    implicitHeight: 24

    transform: Translate {
        id: shift
    }

    RecordButtonLook {
        id: look
    }

    OutlinedIcon {
        anchors.fill: parent
        path: look.personPath
        box: 24
        fill: Theme.textColor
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
