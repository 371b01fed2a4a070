import QtQuick
import Zarnu.Theme

// One text of a translation's result, centred and wrapped to the width given; it can be selected
// and copied. Takes no room while empty.
TextEdit {
    id: root

    // What a screen reader reads for it.
    property string accessibleName: text

    visible: text !== ""
    readOnly: true
    selectByMouse: true
    selectByKeyboard: true
    activeFocusOnTab: visible
    wrapMode: TextEdit.Wrap
    horizontalAlignment: TextEdit.AlignHCenter
    selectionColor: Theme.dark ? Theme.color("primary", 700) : Theme.color("primary", 200)
    selectedTextColor: Theme.textColor
    Accessible.role: Accessible.StaticText
    Accessible.name: root.accessibleName
}
