import QtQuick
import Zarnu.Theme
import Zarnu.Frame

// The window frame: the title bar over the content area, which shows `screen` at its full width
// and scrolls vertically when the screen is taller. A screen tells its height through its
// implicitHeight; it is made at least as tall as the area, so it can fill or centre in it.
Rectangle {
    id: frame

    // The screen to show. A new component makes the screen anew; the same one keeps it.
    property Component screen
    readonly property alias screenItem: screenLoader.item
    readonly property alias titleBar: titleBar
    readonly property alias flickable: flickable
    readonly property alias scrollBar: scrollBar

    color: Theme.backgroundColor
    clip: true

    Item {
        id: contentArea

        anchors.fill: parent
        anchors.topMargin: titleBar.height

        HoverHandler {
            id: areaHover
        }

        Flickable {
            id: flickable

            // Moves the content by `delta` px within its bounds.
            function scrollBy(delta) {
                contentY = Math.max(0, Math.min(contentHeight - height, contentY + delta));
            }

            // Scrolls the least that shows the whole of `item` (its top when it is taller than
            // the area), with a little room around it.
            function reveal(item) {
                // Pending layouts first, inside out, so that the item's place and the page's
                // height are final.
                for (let inner = item; inner && inner !== contentItem; inner = inner.parent)
                    inner.ensurePolished();
                const box = item.mapToItem(flickable, 0, 0, item.width, item.height);
                if (box.y + box.height > height - 8)
                    scrollBy(box.y + box.height - height + 8);
                if (box.y < 8)
                    scrollBy(box.y - 8);
            }

            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: screenLoader.height
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            focus: true

            // Keys that a screen leaves unhandled scroll the area, as they would a page.
            Keys.onPressed: event => {
                const steps = {
                    [Qt.Key_Up]: -40,
                    [Qt.Key_Down]: 40,
                    [Qt.Key_PageUp]: -0.875 * height,
                    [Qt.Key_PageDown]: 0.875 * height,
                    [Qt.Key_Home]: -contentHeight,
                    [Qt.Key_End]: contentHeight
                };
                if (event.modifiers === Qt.NoModifier && steps[event.key] !== undefined) {
                    scrollBy(steps[event.key]);
                    event.accepted = true;
                }
            }

            Loader {
                id: screenLoader

                width: flickable.width
                height: Math.max(flickable.height, (screenLoader.item as Item)?.implicitHeight ?? 0)
                sourceComponent: frame.screen
                onLoaded: flickable.contentY = 0
            }

            // A screen asks for what it has just shown, such as a message under a field. (The
            // frame's loader holds the navigation's screen loader, which holds the screen.)
            Connections {
                target: (screenLoader.item as ScreenLoader)?.item ?? null
                ignoreUnknownSignals: true

                function onRevealRequested(item) {
                    flickable.reveal(item);
                }
            }
        }

        ContentScrollBar {
            id: scrollBar

            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            flickable: flickable
            pointerInside: areaHover.hovered
        }
    }

    TitleBar {
        id: titleBar

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        z: 999
    }
}
