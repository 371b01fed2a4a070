import QtQuick
import QtQuick.Window
import Zarnu.Frame
// The screen is loaded by its address, so its own module's C++ types come in by name.
import Zarnu.Translate

// The screen the program opens on: a header with the languages in use and the link to the
// settings and, in the middle, the record button. Its logic lives in RecordScreenState; this file only draws it.
Item {
    id: screen

    // A long result makes the screen taller than the window: the frame then scrolls it.
    implicitHeight: Math.max(page.implicitHeight,
                             header.height + statusLine.y + statusLine.height + 20)

    RecordScreenState {
        id: recordState
    }

    Column {
        id: page

        width: parent.width

        // Header: its content at the right end, 12 px of padding all round.
        Item {
            id: header

            width: parent.width
            height: headerRow.height + 2 * 12

            // The languages in use, quiet; a press opens the settings where they are chosen.
            Link {
                objectName: "languagePair"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                target: "settings"
                Accessible.role: Accessible.Link
                Accessible.name: "Languages: " + recordState.languagePair
                Accessible.description: "Opens the settings to choose the languages"

                LanguagePair {
                    objectName: "languagePairText"
                    text: recordState.languagePair
                    maximumWidth: header.width - 12 - 12 - 24 - 12 - 12
                }
            }

            Row {
                id: headerRow

                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                Link {
                    objectName: "headerButton"
                    target: "settings"
                    Accessible.role: Accessible.Button
                    Accessible.name: "Settings"

                    PersonButton {
                        hint: "Settings"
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
                    colourName: recordState.colourName
                    tooltipText: recordState.tooltipText
                    busy: recordState.loading
                    onPressed: recordState.press()
                }
            }

            // Outside the centred column, so that what it shows never moves the button; below the
            // button's tooltip (5 px gap, 24 px high), so that the tooltip never covers it.
            StatusLine {
                id: statusLine

                objectName: "statusLine"
                anchors.top: recordColumn.bottom
                anchors.topMargin: 36
                anchors.horizontalCenter: parent.horizontalCenter
                width: recordColumn.width
                screenState: recordState
            }
        }
    }
}
