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
    property var heard: []

    function ask(label, operation) {
        WindowHost.call(label, operation, function (error, result) {
            window.lastError = error;
            window.lastResult = result;
            window.answers++;
        });
    }

    function askWith(operation, args) {
        WindowHost.callWith("main", operation, args, function (error, result) {
            window.lastError = error;
            window.lastResult = result;
            window.answers++;
        });
    }

    function listen(name) {
        askWith("listen", {
            "event": name,
            "handler": function (payload) {
                window.heard = window.heard.concat([payload]);
            }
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
