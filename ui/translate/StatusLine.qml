pragma ComponentBehavior: Bound
import QtQuick
import Zarnu.Theme
// Loaded from the screen by its address, so its own module's C++ types come in by name.
import Zarnu.Translate

// The words under the record button: what the screen is doing (with Cancel while a translation
// runs), or the last result: its replay button, what was heard and the translated text. The two
// share one place and fade into each other with the theme's default motion; with nothing to show
// the line draws nothing. It hangs below the button and never moves it.
Item {
    id: root

    required property RecordScreenState screenState

    readonly property var motion: Theme.motion("other")
    readonly property bool showsWords: screenState.statusText !== ""
    readonly property bool showsResult: !showsWords && screenState.hasPlayer
    // The words stay while they fade out.
    property string lastWords: ""

    height: Math.max(progress.visible ? progress.height : 0, result.visible ? result.height : 0)

    Connections {
        target: root.screenState
        function onStatusTextChanged() {
            if (root.screenState.statusText !== "")
                root.lastWords = root.screenState.statusText
        }
    }

    component Fade: NumberAnimation {
        duration: root.motion.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: root.motion.curve
    }

    Column {
        id: progress

        width: parent.width
        spacing: 4
        opacity: root.showsWords ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            Fade {}
        }

        Text {
            objectName: "statusText"
            width: parent.width
            text: root.lastWords
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            font.pixelSize: 14
            lineHeight: 20
            lineHeightMode: Text.FixedHeight
            color: Theme.dark ? Theme.color("dark", 300) : Theme.color("dark", 500)
        }

        CancelButton {
            objectName: "cancelButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.screenState.loading
            onPressed: root.screenState.cancel()
        }
    }

    // The result: the replay button in one place, then what was heard (when the service said)
    // and the translation, which may run long; the page scrolls then.
    Column {
        id: result

        objectName: "playerSlot"
        width: parent.width
        spacing: 8
        opacity: root.showsResult ? 1 : 0
        visible: opacity > 0 && root.screenState.hasPlayer

        Behavior on opacity {
            Fade {}
        }

        ReplayButton {
            objectName: "replayButton"
            anchors.horizontalCenter: parent.horizontalCenter
            onPressed: root.screenState.replay()
        }

        ResultText {
            objectName: "recognisedText"
            width: parent.width
            text: root.screenState.recognisedText
            accessibleName: "Heard: " + text
            font.pixelSize: 14
            color: Theme.dark ? Theme.color("dark", 300) : Theme.color("dark", 500)
        }

        ResultText {
            objectName: "translatedText"
            width: parent.width
            text: root.screenState.translatedText
            accessibleName: "Translation: " + text
            font.pixelSize: Theme.fontSize
            color: Theme.textColor
        }
    }
}
