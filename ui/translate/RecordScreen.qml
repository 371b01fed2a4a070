import QtQuick
import QtQuick.Window
import Zarnu.Frame
import Zarnu.Theme
// The screen is loaded by its address, so its own module's C++ types come in by name.
import Zarnu.Translate

// The screen the program opens on: a header with the link to the settings and, in the middle,
// the record button. Its logic lives in RecordScreenState; this file only draws it.
Item {
    id: screen

    implicitHeight: page.implicitHeight

    RecordScreenState {
        id: screenState
    }

    Column {
        id: page

        width: parent.width

        // Header: its content at the right end, 12 px of padding all round.
        Item {
            id: header

            width: parent.width
            height: headerRow.height + 2 * 12

            Row {
                id: headerRow

                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                Link {
                    objectName: "headerButton"
                    target: "settings"

                    HeaderButton {
                        iconPath: "M20 22H18V20C18 18.3431 16.6569 17 15 17H9C7.34315 17 6 18.3431 6 20V22H4V20C4 17.2386 6.23858 15 9 15H15C17.7614 15 20 17.2386 20 20V22ZM12 13C8.68629 13 6 10.3137 6 7C6 3.68629 8.68629 1 12 1C15.3137 1 18 3.68629 18 7C18 10.3137 15.3137 13 12 13ZM12 11C14.2091 11 16 9.20914 16 7C16 4.79086 14.2091 3 12 3C9.79086 3 8 4.79086 8 7C8 9.20914 9.79086 11 12 11Z"
                    }
                }
            }
        }

        // Main area: 70 % of the window's height, its content centred inside 20 px of padding.
        Item {
            id: mainArea

            width: parent.width
            height: (screen.Window.window ? screen.Window.height : 600) * 0.7

            Column {
                id: recordColumn

                anchors.centerIn: parent
                width: parent.width - 2 * 20
                spacing: 20

                RecordButton {
                    objectName: "recordButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    colourName: screenState.colourName
                    tooltipText: screenState.tooltipText
                    busy: screenState.loading
                    onPressed: screenState.press()
                }

                // The player of the translated speech has no visible area: the slot is only its
                // 8 px of space above it, there once a translation has come.
                Item {
                    objectName: "playerSlot"
                    visible: screenState.hasPlayer
                    width: parent.width
                    height: 8
                }
            }
        }
    }
}
