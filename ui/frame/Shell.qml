import QtQuick
import Zarnu.Frame
import Zarnu.Program

// What the main window shows: the frame with the screen of the current place, or, when drawing
// them failed, the error screen in the whole window.
Item {
    id: shell

    // Read while the shell is made, before anything is drawn, so that the stored theme is in
    // force from the first frame.
    readonly property string theme: Preferences.theme
    readonly property alias frame: frameLoader.item
    readonly property alias errorScreen: errorLoader.item

    ScreenLoader {
        id: frameLoader

        anchors.fill: parent
        sourceComponent: Navigation.failed ? null : frameComponent
    }

    Loader {
        id: errorLoader

        anchors.fill: parent
        active: Navigation.failed
        sourceComponent: Component {
            ErrorScreen {}
        }
    }

    Component {
        id: frameComponent

        Frame {
            screen: Navigation.screen
        }
    }

    // The mouse's back and forward buttons and Alt+Left / Alt+Right go through the places visited.
    MouseArea {
        anchors.fill: parent
        z: -1
        acceptedButtons: Qt.BackButton | Qt.ForwardButton
        onClicked: mouse => mouse.button === Qt.BackButton ? Navigation.back() : Navigation.forward()
    }

    // Qt 6.4's qmllint cannot look up StandardKey, which QtQuick exports as a value type.
    Shortcut {
        sequences: [StandardKey.Back] // qmllint disable unqualified
        onActivated: Navigation.back()
    }

    Shortcut {
        sequences: [StandardKey.Forward] // qmllint disable unqualified
        onActivated: Navigation.forward()
    }
}
