pragma ComponentBehavior: Bound
import QtQuick
import Zarnu.Theme
import Zarnu.Settings

// A picker: a trigger showing the chosen entry and a list of entries that opens over the window.
// Entries are {value, text} maps or plain texts. `chosen` fires when the user picks an entry whose
// value differs from the one shown; the picker then shows it.
Item {
    id: picker

    property alias entries: pickerModel.entries
    property alias value: pickerModel.value
    property string placeholder
    // Height limit of the open list; it scrolls beyond that.
    property real maximumListHeight: Infinity
    readonly property alias model: pickerModel
    readonly property bool open: overlay.visible
    readonly property string shownText: pickerModel.showsPlaceholder ? placeholder : pickerModel.shownText
    // The open list in window coordinates, for tests and screenshots.
    readonly property alias list: panel

    signal chosen(var value)

    implicitHeight: 48
    activeFocusOnTab: true

    // Named by the label of the row it sits in ("Microphone"); it tells what it shows.
    Accessible.role: Accessible.ComboBox
    Accessible.name: {
        const row = picker.parent as SettingsRow;
        return row ? row.label.replace(/\s*:\s*$/, "").replace(/\s+/g, " ") : picker.placeholder;
    }
    Accessible.description: picker.shownText

    function openList() {
        if (open)
            return;
        pickerModel.clearSearch();
        pickerModel.highlightChosen();
        overlay.attach();
        overlay.place();
        overlay.visible = true;
        keys.forceActiveFocus();
        list.positionViewAtIndex(pickerModel.highlightedIndex, ListView.Contain);
        entrance.restart();
    }

    function closeList() {
        if (!open)
            return;
        entrance.stop();
        overlay.visible = false;
        titleBarGuard.visible = false;
        pickerModel.clearSearch();
        picker.forceActiveFocus();
    }

    function chooseAndClose(index) {
        pickerModel.choose(index);
        closeList();
    }

    PickerModel {
        id: pickerModel
        onChosen: value => picker.chosen(value)
        onHighlightedIndexChanged: {
            if (picker.open && highlightedIndex >= 0)
                list.positionViewAtIndex(highlightedIndex, ListView.Contain);
        }
        onCountChanged: {
            if (picker.open)
                overlay.place();
        }
    }

    // One layer of the open list's shadow.
    component ListShadow: BoxShadow {
        anchors.fill: parent
        anchors.margins: -margin
        radius: 6
        color: Qt.rgba(0, 0, 0, 0.1)
    }

    readonly property var colourChange: Theme.curve("colour-change")
    // The picker's colours in the mode in force (light, dark).
    readonly property color surfaceColour: Theme.dark ? Theme.color("dark", 950) : Theme.color("light", 50)
    readonly property color entryTextColour: Theme.dark ? Theme.color("light", 500) : Theme.color("dark", 500)
    readonly property color hoveredTextColour: Theme.dark ? Theme.color("light", 50) : Theme.color("dark", 950)
    readonly property color highlightColour: Theme.dark ? Theme.color("dark", 700) : Theme.color("light", 700)
    readonly property color highlightedTextColour: Theme.dark ? Theme.color("light", 300) : Theme.color("dark", 300)

    // Trigger.
    Rectangle {
        id: trigger
        anchors.fill: parent
        radius: 16
        color: picker.surfaceColour
        // Light mode draws the box on a page of nearly its own colour.
        border.width: Theme.dark ? 0 : 1
        border.color: Theme.outlineColor
        readonly property color textColour: pointer.containsMouse
            ? picker.hoveredTextColour
            : picker.entryTextColour

        property color shownColour: textColour
        Behavior on shownColour {
            ColorAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: picker.colourChange }
        }

        Row {
            anchors.centerIn: parent
            spacing: 8
            Text {
                id: shown
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: picker.shownText
                color: trigger.shownColour
                font.pixelSize: 14
                lineHeightMode: Text.FixedHeight
                lineHeight: 20
                width: Math.min(implicitWidth, trigger.width - 16 - 24)
                elide: Text.ElideRight
            }
            PathIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                opacity: 0.5
                box: 256
                fill: trigger.shownColour
                path: "M216.49,104.49l-80,80a12,12,0,0,1-17,0l-80-80a12,12,0,0,1,17-17L128,159l71.51-71.52a12,12,0,0,1,17,17Z"
            }
        }

        MouseArea {
            id: pointer
            anchors.fill: parent
            hoverEnabled: true
            // A drag that starts on the trigger goes to the list, never to scrolling the page.
            preventStealing: true
            property point pressedAt

            onPressed: mouse => {
                if (mouse.modifiers & Qt.ControlModifier) {
                    mouse.accepted = false;
                    return;
                }
                pressedAt = mapToItem(null, mouse.x, mouse.y);
                picker.forceActiveFocus();
                picker.openList();
            }
            // Dragging from the trigger onto the list highlights the entry under the pointer.
            onPositionChanged: mouse => {
                if (!pressed || !picker.open)
                    return;
                const index = overlay.entryAt(mapToItem(null, mouse.x, mouse.y));
                if (index >= 0)
                    pickerModel.highlightedIndex = index;
            }
            onReleased: mouse => {
                if (!picker.open)
                    return;
                const at = mapToItem(null, mouse.x, mouse.y);
                if (Math.abs(at.x - pressedAt.x) <= 10 && Math.abs(at.y - pressedAt.y) <= 10)
                    return;
                const index = overlay.entryAt(at);
                if (index >= 0)
                    picker.chooseAndClose(index);
                else if (!overlay.inList(at))
                    picker.closeList();
            }
        }
    }

    Keys.onPressed: event => {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return;
        const opens = [Qt.Key_Return, Qt.Key_Enter, Qt.Key_Up, Qt.Key_Down].includes(event.key)
            || (event.key === Qt.Key_Space && !pickerModel.searchPending);
        if (opens) {
            picker.openList();
            event.accepted = true;
        } else if (pickerModel.isTypeAheadText(event.text)) {
            pickerModel.typeAheadChoose(event.text);
            event.accepted = true;
        }
    }

    // The open list lives over the screen: in the window frame just below its title bar when there
    // is one, else in the window's content item. While it is open, the rest of the window takes no
    // pointer input.
    Item {
        id: overlay

        anchors.fill: parent
        visible: false

        readonly property real entryHeight: 32
        // Whether the list opened above the trigger.
        property bool above

        // The window frame the picker sits in (it has a title bar), or null.
        function frame() {
            for (let item = picker.parent; item; item = item.parent) {
                if (item.titleBar !== undefined && item.titleBar !== null)
                    return item;
            }
            return null;
        }

        function attach() {
            const window = picker.Window.window;
            const host = frame();
            if (host) {
                parent = host;
                z = host.titleBar.z - 1;
                // The title bar is drawn over the list; a press there still only closes it.
                const bar = host.titleBar.mapToItem(null, 0, 0, host.titleBar.width, host.titleBar.height);
                titleBarGuard.parent = window.contentItem;
                titleBarGuard.x = bar.x;
                titleBarGuard.y = bar.y;
                titleBarGuard.width = bar.width;
                titleBarGuard.height = bar.height;
                titleBarGuard.visible = true;
            } else {
                parent = window ? window.contentItem : picker;
                z = 50;
            }
        }

        function place() {
            const window = picker.Window.window;
            const entryFont = Qt.font({ family: shown.font.family, pixelSize: 14 });
            const naturalWidth = Math.ceil(pickerModel.widestText(entryFont)) + 32 + 8 + 8;
            const naturalHeight = Math.min(pickerModel.count * entryHeight + 8, picker.maximumListHeight);
            const triggerRect = picker.mapToItem(overlay, 0, 0, picker.width, picker.height);
            const bounds = window ? overlay.mapFromItem(null, 0, 0, window.width, window.height)
                                  : Qt.rect(0, 0, width, height);
            const rect = pickerModel.placeList(triggerRect, Qt.size(naturalWidth, naturalHeight), bounds);
            above = rect.y < triggerRect.y;
            panel.x = rect.x;
            panel.y = rect.y;
            panel.width = rect.width;
            panel.height = rect.height;
        }

        // Whether a point in window coordinates lies on the list.
        function inList(point) {
            const at = panel.mapFromItem(null, point.x, point.y);
            return at.x >= 0 && at.x < panel.width && at.y >= 0 && at.y < panel.height;
        }

        // The entry under a point in window coordinates, or -1.
        function entryAt(point) {
            if (!inList(point))
                return -1;
            const inContent = list.contentItem.mapFromItem(null, point.x, point.y);
            return list.indexAt(inContent.x, inContent.y);
        }

        Connections {
            target: picker.Window.window
            function onActiveChanged() {
                if (!picker.Window.window.active)
                    picker.closeList();
            }
            function onWidthChanged() {
                picker.closeList();
            }
            function onHeightChanged() {
                picker.closeList();
            }
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onPressed: picker.closeList()
            onWheel: wheel => wheel.accepted = true
        }

        Item {
            id: keys
            focus: true
            onActiveFocusChanged: {
                if (!activeFocus)
                    picker.closeList();
            }
            Keys.onPressed: event => {
                event.accepted = true;
                switch (event.key) {
                case Qt.Key_Up: pickerModel.moveHighlight(-1); return;
                case Qt.Key_Down: pickerModel.moveHighlight(1); return;
                case Qt.Key_Home: pickerModel.highlightFirst(); return;
                case Qt.Key_End: pickerModel.highlightLast(); return;
                case Qt.Key_Escape: picker.closeList(); return;
                case Qt.Key_Tab:
                case Qt.Key_Backtab:
                    return;
                case Qt.Key_Return:
                case Qt.Key_Enter:
                    picker.chooseAndClose(pickerModel.highlightedIndex);
                    return;
                case Qt.Key_Space:
                    if (!pickerModel.searchPending) {
                        picker.chooseAndClose(pickerModel.highlightedIndex);
                        return;
                    }
                }
                if (!(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
                        && pickerModel.isTypeAheadText(event.text))
                    pickerModel.typeAhead(event.text);
                else
                    event.accepted = false;
            }
        }

        Item {
            id: panel
            transform: Translate { id: shift }

            ParallelAnimation {
                id: entrance
                readonly property var ease: Theme.curve("ease")
                NumberAnimation { target: panel; property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: entrance.ease }
                NumberAnimation { target: panel; property: "scale"; from: 0.95; to: 1; duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: entrance.ease }
                NumberAnimation { target: shift; property: "y"; from: overlay.above ? 8 : -8; to: 0; duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: entrance.ease }
            }

            ListShadow { offsetY: 10; blur: 15; spread: -3 }
            ListShadow { offsetY: 4; blur: 6; spread: -4 }

            Rectangle {
                anchors.fill: parent
                radius: 6
                color: picker.surfaceColour
                // Presses on the list's padding stay in the list.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                }
            }

            ListView {
                id: list
                anchors.fill: parent
                anchors.margins: 4
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: pickerModel

                delegate: Rectangle {
                    id: entry
                    required property int index
                    required property string text
                    required property bool chosen
                    readonly property bool highlighted: index === pickerModel.highlightedIndex

                    width: ListView.view.width
                    height: overlay.entryHeight
                    radius: 2
                    color: highlighted ? picker.highlightColour : "transparent"
                    readonly property color textColour: highlighted
                        ? picker.highlightedTextColour
                        : picker.entryTextColour

                    Item {
                        x: 8
                        width: 14
                        height: 14
                        anchors.verticalCenter: parent.verticalCenter
                        PathIcon {
                            anchors.centerIn: parent
                            width: 16
                            height: 16
                            visible: entry.chosen
                            box: 256
                            fill: entry.textColour
                            path: "M232.49,80.49l-128,128a12,12,0,0,1-17,0l-56-56a12,12,0,1,1,17-17L96,183,215.51,63.51a12,12,0,0,1,17,17Z"
                        }
                    }
                    Text {
                        x: 32
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.text
                        color: entry.textColour
                        font.pixelSize: 14
                        lineHeightMode: Text.FixedHeight
                        lineHeight: 20
                    }
                }

                // Over the entries: hovering highlights, releasing on an entry chooses it.
                MouseArea {
                    parent: list.contentItem
                    width: list.width
                    height: Math.max(list.contentHeight, list.height)
                    z: 1
                    hoverEnabled: true
                    preventStealing: true
                    cursorShape: Qt.PointingHandCursor
                    onPositionChanged: mouse => {
                        const index = list.indexAt(mouse.x, mouse.y);
                        if (index >= 0)
                            pickerModel.highlightedIndex = index;
                    }
                    onReleased: mouse => {
                        const index = list.indexAt(mouse.x, mouse.y);
                        if (index >= 0)
                            picker.chooseAndClose(index);
                    }
                }
            }
        }
    }

    MouseArea {
        id: titleBarGuard

        visible: false
        z: 1000
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onPressed: picker.closeList()
        onWheel: wheel => wheel.accepted = true
    }
}
