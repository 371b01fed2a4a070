import QtQuick
import Zarnu.Theme
import Zarnu.Translate

// The record screen's layout around the record button, for screenshots and cost measurements:
// a 400 × 600 window in the frame's colours, the header button at the right of a 48 px header
// row, and the record button in the middle of a main area 70 % of the window's height.
Window {
    id: window

    property string colourName: "primary"
    readonly property alias button: recordButton

    width: 400
    height: 600
    color: Theme.backgroundColor
    visible: true

    Item {
        id: header
        width: parent.width
        height: 24 + 2 * 12

        PersonButton {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Item {
        anchors.top: header.bottom
        width: parent.width
        height: window.height * 0.7

        RecordButton {
            id: recordButton
            anchors.centerIn: parent
            colourName: window.colourName
            tooltipText: ({
                    "primary": "Record",
                    "recording": "Stop",
                    "loading": "Translating…"
                })[window.colourName]
            busy: window.colourName === "loading"
        }
    }
}
