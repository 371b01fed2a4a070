import QtQuick
import Zarnu.Theme
import Zarnu.Window

// The window's own title bar: the logo and product word, the empty stretch that moves the window,
// and the minimize, maximize / restore and close buttons.
Rectangle {
    id: bar

    readonly property alias brand: brand
    readonly property alias dragRegion: dragRegion
    readonly property alias minimizeButton: minimizeButton
    readonly property alias maximizeButton: maximizeButton
    readonly property alias closeButton: closeButton

    // Asks the host for an operation on the main window; a failure is logged and nothing else
    // happens, so the button works again on the next press.
    function operate(operation, then) {
        WindowHost.call("main", operation, function (error, result) {
            if (error) {
                console.error("Window operation failed:", operation, error);
                return;
            }
            if (then)
                then(result);
        });
    }

    height: 32
    color: Theme.dark ? Theme.color("dark", 950) : Theme.color("light", 50)

    // The small shadow, 1 px down with 2 px of blur in black at 5 %, where it shows below the bar.
    Rectangle {
        anchors.top: parent.bottom
        width: parent.width
        height: 3
        gradient: Gradient {
            GradientStop { position: 0.17; color: Qt.rgba(0, 0, 0, 0.035) }
            GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.016) }
            GradientStop { position: 0.83; color: Qt.rgba(0, 0, 0, 0.003) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    Row {
        anchors.fill: parent

        Item {
            id: brand

            width: 8 + logo.width + word.implicitWidth + 8
            height: bar.height

            Image {
                id: logo

                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                sourceSize.width: 32
                sourceSize.height: 32
                source: "logo.svg"
                Accessible.role: Accessible.Graphic
                Accessible.name: "logo"
            }

            Text {
                id: word

                anchors.left: logo.right
                anchors.verticalCenter: parent.verticalCenter
                text: "ZARNU"
                color: Theme.textColor
                font.pixelSize: 16
                font.weight: 600
            }
        }

        DragRegion {
            id: dragRegion

            width: Math.max(0, bar.width - brand.width - buttons.width)
            height: bar.height
        }

        Item {
            id: buttons

            width: 112
            height: bar.height

            Row {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                WindowButton {
                    id: minimizeButton

                    Accessible.name: "Minimize"
                    icon.box: 20
                    // The bar with rounded ends.
                    icon.path: "M4 10a.75.75 0 0 1 .75-.75h10.5a.75.75 0 0 1 0 1.5H4.75A.75.75 0 0 1 4 10z"
                    onClicked: bar.operate("minimize")
                }

                WindowButton {
                    id: maximizeButton

                    Accessible.name: "Maximize or restore"
                    icon.filled: false
                    icon.path: "M8 3H5a2 2 0 0 0-2 2v3 M21 8V5a2 2 0 0 0-2-2h-3 M3 16v3a2 2 0 0 0 2 2h3 M16 21h3a2 2 0 0 0 2-2v-3"
                    // The window's state is asked each time rather than remembered, so a change
                    // made elsewhere (a double click, the system) never puts the button out of step.
                    onClicked: bar.operate("isMaximized", function (maximized) {
                        bar.operate(maximized ? "unmaximize" : "maximize");
                    })
                }

                WindowButton {
                    id: closeButton

                    Accessible.name: "Close"
                    icon.path: "M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z"
                    onClicked: bar.operate("close")
                }
            }
        }
    }
}
