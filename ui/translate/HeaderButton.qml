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

    PathIcon {
        anchors.fill: parent
        fill: Theme.textColor
        path: "M20 22H18V20C18 18.3431 16.6569 17 15 17H9C7.34315 17 6 18.3431 6 20V22H4V20C4 17.2386 6.23858 15 9 15H15C17.7614 15 20 17.2386 20 20V22ZM12 13C8.68629 13 6 10.3137 6 7C6 3.68629 8.68629 1 12 1C15.3137 1 18 3.68629 18 7C18 10.3137 15.3137 13 12 13ZM12 11C14.2091 11 16 9.20914 16 7C16 4.79086 14.2091 3 12 3C9.79086 3 8 4.79086 8 7C8 9.20914 9.79086 11 12 11Z"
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
