import QtQuick
import QtQuick.Templates as T
import Zarnu.Theme
import Zarnu.Translate

// The round record button, 100 px across, in three layers: a blurred halo behind, the face with
// the state's icon, and a highlight over the icon. Each layer is painted once and then only
// scaled and faded, so the endless pulse costs no painting. A tooltip names what a press does.
Item {
    id: root

    // "primary", "recording" or "loading".
    property string colourName: "primary"
    property string tooltipText: "Record"
    // While busy (loading), presses do nothing and the pointer is the ordinary arrow.
    property bool busy: false
    signal pressed

    readonly property alias tooltipOpen: opening.open
    // False while the window is minimized, hidden or fully covered: the pulse then holds still.
    readonly property bool inView: Window.visibility !== Window.Minimized
                                     && Window.visibility !== Window.Hidden && !WindowCover.covered
    readonly property alias tooltip: tip

    implicitWidth: 100
    implicitHeight: 100

    // An outlined icon with the look of one state, kept in view or out of it by the button.
    component StateIcon: RecordIcon {
        required property RecordButtonLook iconLook
        path: iconLook.iconPath
        box: iconLook.iconBox
        size: iconLook.iconSize
        fill: iconLook.iconFill
        drawnLengths: iconLook.drawnLengths
    }

    RecordButtonLook {
        id: look
        colourName: root.colourName
        // The face moves from the colours it shows to the new ones; the halo changes at once. A
        // look settled while the button is still being made is simply its first look.
        onLookChanged: if (d.shown) d.pop(true)
    }

    QtObject {
        id: d

        property color fromCentre: look.centreColour
        property color fromEdge: look.edgeColour
        property color toCentre: look.centreColour
        property color toEdge: look.edgeColour
        property real mix: 1
        property bool shown: false

        // Which layers the pointer holds down.
        property bool haloPressed: false
        property bool facePressed: false
        property bool highlightPressed: false

        readonly property point hoverPoint: hover.point.position
        readonly property bool faceHovered: hover.hovered
                                            && faceDisc.onDisc(pressArea.mapToItem(faceDisc, hoverPoint))
        readonly property bool highlightHovered: hover.hovered
                                                 && highlight.onDisc(pressArea.mapToItem(highlight, hoverPoint))
        readonly property bool iconHovered: {
            if (!hover.hovered || highlightHovered || look.iconName === "spinner")
                return false;
            const p = pressArea.mapToItem(faceIcon, hoverPoint);
            return p.x >= 0 && p.y >= 0 && p.x <= faceIcon.width && p.y <= faceIcon.height;
        }

        // The face's scale at rest, under the pointer, or held down.
        readonly property real faceGoal: facePressed ? 0.9 : faceHovered ? 1.07 : 1

        function pop(colourChanges) {
            if (colourChanges) {
                fromCentre = faceDisc.centreColour;
                fromEdge = faceDisc.edgeColour;
                toCentre = look.centreColour;
                toEdge = look.edgeColour;
            }
            popRun.restart();
        }

        function pressAt(point) {
            const onFace = faceDisc.onDisc(button.mapToItem(faceDisc, point));
            facePressed = onFace;
            highlightPressed = highlight.onDisc(button.mapToItem(highlight, point));
            haloPressed = !onFace;
        }

        function release() {
            facePressed = false;
            highlightPressed = false;
            haloPressed = false;
        }

        onFaceGoalChanged: {
            if (faceGoal === 1.07) {
                faceSpring.stop();
                faceHoverRun.restart();
            } else {
                faceHoverRun.stop();
                faceSpring.stiffness = facePressed ? 300 : 550;
                faceSpring.damping = facePressed ? 10 : 30;
                faceSpring.to = faceGoal;
                faceSpring.start();
            }
        }
        onHaloPressedChanged: {
            if (haloPressed) {
                haloPulse.stop();
                haloBlurReturn.stop();
                haloSpring.start();
                haloBlurSpring.start();
            } else {
                haloSpring.stop();
                haloBlurSpring.stop();
                haloPulse.restart();
                haloBlurReturn.restart();
            }
        }
        onHighlightPressedChanged: {
            if (highlightPressed) {
                highlightPulse.stop();
                highlightSpring.start();
            } else {
                highlightSpring.stop();
                highlightPulse.restart();
            }
        }
    }

    // Halo: 130 px, blurred, pulsing behind the face.
    DiscLayer {
        id: halo
        objectName: "halo"
        anchors.centerIn: parent
        width: diameter + 2 * margin
        height: width
        diameter: 130
        centreColour: look.centreColour
        edgeColour: look.edgeColour
        blur: 15
        opacity: 0.2
    }

    // Face: pops as a whole (scale `pop`), and grows, shrinks and settles as a whole (`body`).
    Item {
        id: popper
        objectName: "popper"
        anchors.centerIn: parent
        width: 100
        height: 100
        z: 10

        Item {
            id: body
            objectName: "face"
            anchors.fill: parent

            // The glow: white at 30 %, 5 px spread, 30 px blur.
            DiscLayer {
                anchors.centerIn: parent
                width: diameter + 2 * margin
                height: width
                diameter: 100
                spread: 5
                blur: 15
                centreColour: Qt.rgba(1, 1, 1, 0.3)
                edgeColour: Qt.rgba(1, 1, 1, 0.3)
            }

            DiscLayer {
                id: faceDisc
                objectName: "faceDisc"
                anchors.fill: parent
                diameter: 100
                centreColour: Theme.mix(d.fromCentre, d.toCentre, d.mix)
                edgeColour: Theme.mix(d.fromEdge, d.toEdge, d.mix)
                borderWidth: 2
                borderColour: Qt.rgba(1, 1, 1, 0.2)
            }

            Item {
                id: faceIcon
                anchors.centerIn: parent
                width: 64
                height: 64

                RecordButtonLook {
                    id: idleLook
                    colourName: "primary"
                }
                RecordButtonLook {
                    id: recordingLook
                    colourName: "recording"
                }
                RecordButtonLook {
                    id: loadingLook
                    colourName: "loading"
                }

                StateIcon {
                    objectName: "speakingHead"
                    anchors.centerIn: parent
                    iconLook: idleLook
                    visible: look.iconName === iconLook.iconName
                    hovered: visible && d.iconHovered
                }
                StateIcon {
                    objectName: "pause"
                    anchors.centerIn: parent
                    iconLook: recordingLook
                    visible: look.iconName === iconLook.iconName
                    hovered: visible && d.iconHovered
                }
                OutlinedIcon {
                    id: spinner
                    objectName: "spinner"
                    anchors.centerIn: parent
                    width: loadingLook.iconSize
                    height: width
                    visible: look.iconName === loadingLook.iconName
                    path: loadingLook.iconPath
                    box: loadingLook.iconBox
                    fill: Theme.textColor

                    Spin {
                        target: spinner
                        property: "angle"
                        running: spinner.visible
                    }
                }
            }

            // Highlight: 80 % of the face's inner size, over the icon.
            DiscLayer {
                id: highlight
                objectName: "highlight"
                anchors.centerIn: parent
                width: 0.8 * (100 - 2 * 2)
                height: width
                diameter: width
                centreColour: Qt.rgba(1, 1, 1, 0.5)
                edgeColour: Qt.rgba(1, 1, 1, 0)
                scale: 0.8
                opacity: 0.4
            }
        }
    }

    // The pointer's part: presses anywhere on the 130 px disc. Hover for the tooltip is watched
    // outside the button, so that it still counts while the button is disabled.
    Item {
        id: pressArea
        objectName: "pressArea"
        anchors.centerIn: parent
        width: 130
        height: 130
        z: 20
        containmentMask: RoundMask {
            item: pressArea
        }

        HoverHandler {
            id: hover
            onHoveredChanged: hovered ? opening.pointerEntered() : opening.pointerLeft()
        }

        T.AbstractButton {
            id: button
            objectName: "button"
            anchors.fill: parent
            containmentMask: RoundMask {
                item: button
            }
            enabled: !root.busy
            focusPolicy: Qt.StrongFocus
            hoverEnabled: false
            Accessible.name: root.tooltipText
            Accessible.description: opening.open ? root.tooltipText : ""
            onClicked: root.pressed()
            Keys.onReturnPressed: root.pressed()
            Keys.onEnterPressed: root.pressed()
            // The hand shows, and presses reach the layers, only while the button is enabled.
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
            PointHandler {
                acceptedButtons: Qt.LeftButton
                onActiveChanged: active ? d.pressAt(point.pressPosition) : d.release()
            }

            onActiveFocusChanged: {
                if (activeFocus)
                    opening.focusGained(focusReason === Qt.MouseFocusReason);
                else if (enabled)
                    opening.focusLost();
            }
        }
    }

    TooltipOpening {
        id: opening
        anchor: pressArea
        tooltip: tip.background
    }
    TooltipPlacer {
        id: placer
        anchor: root
        tooltipSize: Qt.size(tip.width, tip.height)
        active: opening.open
    }

    // The bare control, without a style: its look is all here, and no style is loaded for it.
    T.ToolTip {
        id: tip
        parent: T.Overlay.overlay
        implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
        x: placer.position.x
        y: placer.position.y
        visible: opening.open
        text: root.tooltipText
        delay: 0
        timeout: -1
        margins: -1
        closePolicy: T.Popup.NoAutoClose
        enter: null
        exit: null
        topPadding: 0
        bottomPadding: 0
        leftPadding: 8
        rightPadding: 8

        background: Rectangle {
            radius: Math.min(16, height / 2)
            color: Theme.dark ? "white" : Theme.color("dark", 950)
        }
        contentItem: Text {
            text: tip.text
            color: Theme.dark ? Theme.color("dark", 950) : Theme.color("light", 50)
            font.pixelSize: 16
            lineHeightMode: Text.FixedHeight
            lineHeight: 24
            verticalAlignment: Text.AlignVCenter
        }
    }

    // The pop: the face's scale runs 1 → 0.5 → 1 while its colours move to the new ones.
    ParallelAnimation {
        id: popRun
        SequentialAnimation {
            NumberAnimation {
                target: popper
                property: "scale"
                from: 1
                to: 0.5
                duration: 150
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.curve("ease-in-out")
            }
            NumberAnimation {
                target: popper
                property: "scale"
                from: 0.5
                to: 1
                duration: 150
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.curve("ease-in-out")
            }
        }
        NumberAnimation {
            target: d
            property: "mix"
            from: 0
            to: 1
            duration: 300
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Theme.curve("ease-in-out")
        }
    }

    // Face: grows under the pointer in 0.5 s, springs back or down otherwise.
    NumberAnimation {
        id: faceHoverRun
        target: body
        property: "scale"
        to: 1.07
        duration: 500
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.curve("ease-out")
    }
    Spring {
        id: faceSpring
        target: body
        property: "scale"
        to: 1
        stiffness: 550
        damping: 30
    }

    // The endless pulse of halo and highlight, 3 s a cycle; the scale parts stop while held down.
    Pulse {
        id: haloPulse
        target: halo
        inView: root.inView
        property: "scale"
        low: 1
        high: 1.1
    }
    Pulse {
        target: halo
        inView: root.inView
        property: "opacity"
        low: 0.2
        high: 0.4
    }
    Pulse {
        id: highlightPulse
        target: highlight
        inView: root.inView
        property: "scale"
        low: 0.8
        high: 0.85
    }
    Pulse {
        target: highlight
        inView: root.inView
        property: "opacity"
        low: 0.4
        high: 0.6
    }

    // Held down: halo to 0.8 with less blur, highlight to 0.75.
    Spring {
        id: haloSpring
        target: halo
        property: "scale"
        to: 0.8
        stiffness: 300
        damping: 10
    }
    Spring {
        id: haloBlurSpring
        target: halo
        property: "blur"
        to: 10
        stiffness: 300
        damping: 10
    }
    NumberAnimation {
        id: haloBlurReturn
        target: halo
        property: "blur"
        to: 15
        duration: 3000
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Theme.curve("ease-in-out")
    }
    Spring {
        id: highlightSpring
        target: highlight
        property: "scale"
        to: 0.75
        stiffness: 300
        damping: 10
    }

    Component.onCompleted: {
        d.shown = true;
        d.pop(false);
    }
}
