import QtQuick
import Zarnu.Frame

// A record screen for tests: a plain text link to the settings screen.
Item {
    objectName: "recordProbe"
    implicitHeight: 300

    Link {
        objectName: "link"
        x: 20
        y: 20
        target: "settings"

        Text {
            text: "Settings"
            font.pixelSize: 16
        }
    }
}
