import QtQuick
import Zarnu.Theme

// A one-line text field in the look of a picker's trigger, with a placeholder while it is empty.
Rectangle {
    id: field

    property alias text: input.text
    property alias echoMode: input.echoMode
    property string placeholder
    // What a screen reader calls the field.
    property string accessibleName: placeholder
    readonly property alias input: input

    signal accepted()
    // The field lost the keyboard focus.
    signal focusLost()

    width: parent.width
    height: 48
    radius: 16
    color: Theme.dark ? Theme.color("dark", 950) : Theme.color("light", 50)
    border.width: Theme.dark ? 0 : 1
    border.color: Theme.outlineColor

    TextInput {
        id: input

        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        font.pixelSize: 14
        color: Theme.dark ? Theme.color("light", 50) : Theme.color("dark", 950)
        selectByMouse: true
        Accessible.role: Accessible.EditableText
        Accessible.name: field.accessibleName
        onAccepted: field.accepted()
        onActiveFocusChanged: {
            if (!activeFocus)
                field.focusLost();
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: input.text === ""
            text: field.placeholder
            font.pixelSize: 14
            color: Theme.dark ? Theme.color("light", 500) : Theme.color("dark", 500)
        }
    }
}
