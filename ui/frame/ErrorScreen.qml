import QtQuick
import Zarnu.Frame
import Zarnu.Theme
import Zarnu.Window

// Shown in the whole window, without the frame, when drawing the frame or a screen failed: names
// the failure, leads back home and closes the program. Dark in both themes. Its background moves
// the window; the heading, the text, the icon and the link do not.
Rectangle {
    id: screen

    readonly property alias heading: heading
    readonly property alias message: message
    readonly property alias icon: icon
    readonly property alias homeLink: homeLink
    readonly property alias closeButton: closeButton

    implicitWidth: 400
    implicitHeight: 600
    color: Theme.color("dark", 950)
    clip: true

    Component.onCompleted: console.error("Error screen shown:", Navigation.failureDescription)

    DragRegion {
        id: dragRegion

        anchors.fill: parent

        Column {
            id: column

            anchors.centerIn: parent
            width: Math.min(parent.width, Math.max(headingBox.implicitWidth, message.implicitWidth,
                                                   icon.width, homeLine.implicitWidth))
            spacing: 20

            // The heading and the paragraph keep 16 px of space below them, on top of the gap.
            Item {
                id: headingBox

                implicitWidth: heading.implicitWidth
                width: parent.width
                height: heading.height + 16

                Text {
                    id: heading

                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Error"
                    color: Theme.color("primary", 500)
                    font.pixelSize: 60
                    font.weight: 700
                    font.letterSpacing: -0.025 * 60
                    // A 60 px line: the glyphs sit centred in it and reach past it a little,
                    // as a line box shorter than the font does.
                    height: 60
                    verticalAlignment: Text.AlignVCenter
                }
            }

            Item {
                width: parent.width
                height: (message.text ? message.height : 0) + 16

                Text {
                    id: message

                    width: parent.width
                    text: Navigation.failureMessage
                    color: Theme.color("primary", 500)
                    font.pixelSize: 16
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 28
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            PathIcon {
                id: icon

                anchors.horizontalCenter: parent.horizontalCenter
                width: 112
                height: 112
                fill: Theme.color("primary", 500)
                path: "M12.9993 3L12.9991 10.267L19.2935 6.63397L20.2935 8.36602L14.0001 11.999L20.2935 15.634L19.2935 17.366L12.9991 13.732L12.9993 21H10.9993L10.9991 13.732L4.70508 17.366L3.70508 15.634L9.99808 12L3.70508 8.36602L4.70508 6.63397L10.9991 10.267L10.9993 3H12.9993Z"

                Slow {
                    target: icon
                    property: "angle"
                    running: true
                }
            }

            Row {
                id: homeLine

                anchors.horizontalCenter: parent.horizontalCenter

                Text {
                    text: "Go "
                    color: Theme.color("light", 500)
                    font.pixelSize: 16
                }

                Link {
                    id: homeLink

                    target: "/"
                    Accessible.role: Accessible.Link
                    Accessible.name: "Home"

                    Text {
                        text: "Home"
                        color: Theme.color("primary", 500)
                        font.pixelSize: 16
                    }
                }
            }
        }

        WindowButton {
            id: closeButton

            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 12
            width: 28
            height: 28
            hoverColour: Theme.color("dark", 800)
            focusColour: Theme.color("primary", 500)
            icon.width: 28
            icon.height: 28
            icon.fill: Theme.color("error", 500)
            icon.path: "M12.0007 10.5865L16.9504 5.63672L18.3646 7.05093L13.4149 12.0007L18.3646 16.9504L16.9504 18.3646L12.0007 13.4149L7.05093 18.3646L5.63672 16.9504L10.5865 12.0007L5.63672 7.05093L7.05093 5.63672L12.0007 10.5865Z"
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            onClicked: WindowHost.call("main", "close", function (error) {
                if (error)
                    console.error("Window operation failed: close", error);
            })
        }
    }
}
