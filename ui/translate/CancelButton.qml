import QtQuick
import Zarnu.Theme

// A small text button in the status line that ends the translation under way. A click, or
// Space or Enter while it has the keyboard focus, presses it.
Text {
    id: root

    signal pressed

    text: "Cancel"
    font.pixelSize: 14
    lineHeight: 20
    lineHeightMode: Text.FixedHeight
    font.underline: hover.hovered || activeFocus
    color: Theme.dark ? Theme.color("primary", 500) : Theme.color("primary", 700)
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: "Cancel the translation"
    Accessible.onPressAction: root.pressed()
    Keys.onSpacePressed: root.pressed()
    Keys.onReturnPressed: root.pressed()
    Keys.onEnterPressed: root.pressed()

    Hint {
        text: "Cancel the translation"
        shown: hover.hovered || root.activeFocus
        immediate: root.activeFocus
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.pressed()
    }
}
