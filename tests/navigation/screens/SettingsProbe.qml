import QtQuick
import Zarnu.Frame

// A settings screen for tests: a text link back to the record screen, and a link to another
// spelling of its own place wrapped around a button that handles the pointer itself, as a header
// button does.
Item {
    objectName: "settingsProbe"
    implicitHeight: 300

    Link {
        objectName: "link"
        x: 20
        y: 20
        target: "settings"

        Text {
            text: "Back"
            font.pixelSize: 16
        }
    }

    Link {
        x: 20
        y: 80
        target: "/Settings"

        Rectangle {
            property int clicks: 0

            objectName: "button"
            width: 24
            height: 24
            color: pointer.containsMouse ? "#888888" : "#444444"

            MouseArea {
                id: pointer

                anchors.fill: parent
                hoverEnabled: true
                onClicked: parent.clicks++
            }
        }
    }
}
