import QtQuick
import Zarnu.Frame
import Zarnu.Theme

// Stands in for the record-and-translate screen until that screen is built: a link to the
// settings screen.
Item {
    implicitHeight: 200

    Link {
        objectName: "settingsLink"
        anchors.centerIn: parent
        target: "settings"

        Text {
            text: "Settings"
            color: Theme.textColor
            font.pixelSize: 16
        }
    }
}
