import QtQuick
import QtQuick.Window
import Zarnu.Window

// A window with a drag region holding a heading, over content that counts the presses reaching it.
Window {
    id: window

    property int contentPresses: 0
    property int answers: 0
    property var lastError
    property var lastResult

    function ask(label, operation) {
        WindowHost.call(label, operation, function (error, result) {
            window.lastError = error;
            window.lastResult = result;
            window.answers++;
        });
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: window.contentPresses++
    }

    DragRegion {
        objectName: "region"
        y: 0
        width: parent.width
        height: 40

        Text {
            objectName: "heading"
            x: 150
            y: 10
            width: 100
            height: 20
            text: "Heading"
        }
    }
}
