import QtQuick
import Zarnu.Theme
import Zarnu.Settings
import Zarnu.Program

// The sixth row of the settings screen: which service translates. "Other Space…" opens a text
// field under the row for an address or hub id, checked as it is typed; once confirmed it is
// stored and the Space is tried, and the line under the field says what came of it. A Space
// named by ZARNU_SPACE overrides the choice, and the row says so.
SettingsRow {
    id: row

    label: "Translation service :"

    // The problem with the text under "Other Space…"; empty when there is none.
    property string otherSpaceProblem
    // What the line under the field says: the problem with the text, else what trying the
    // Space found.
    readonly property string otherSpaceNote: otherSpaceProblem !== "" ? otherSpaceProblem : spaceCheck.verdict

    // Asks the page to scroll what the row has just shown into view.
    signal revealRequested(Item item)

    // The line appears below the field, which may sit at the bottom of the page: once its
    // bindings have settled it is scrolled into view.
    onOtherSpaceNoteChanged: {
        // Qt 6.4 declares Qt.callLater as a plain property, which its qmllint then doubts.
        if (otherSpaceNote !== "")
            Qt.callLater(() => row.revealRequested(otherSpaceProblemText)); // qmllint disable type
    }

    function enterOtherSpace() {
        row.otherSpaceProblem = ServiceSettings.chooseOtherSpace(otherSpaceField.text);
        if (row.otherSpaceProblem === "") {
            TranslationService.loadLanguages();
            spaceCheck.check(otherSpaceField.text);
        }
    }

    SpaceCheck {
        id: spaceCheck
    }

    Picker {
        id: servicePicker

        objectName: "ServicePicker"
        width: parent.width
        placeholder: "Select service"
        entries: ServiceSettings.entries
        Component.onCompleted: value = Preferences.service
        onChosen: value => {
            row.otherSpaceProblem = "";
            spaceCheck.clear();
            Preferences.updateService(value);
            TranslationService.loadLanguages();
            if (value === "other")
                Qt.callLater(() => row.revealRequested(otherSpaceColumn));
        }
    }

    Column {
        id: otherSpaceColumn

        width: parent.width
        topPadding: 8
        spacing: 4
        visible: servicePicker.value === "other"

        SettingsField {
            id: otherSpaceField

            objectName: "OtherSpaceField"
            placeholder: "owner/name or https://…"
            text: Preferences.otherSpace
            onAccepted: row.enterOtherSpace()
            onFocusLost: {
                if (text !== Preferences.otherSpace)
                    row.enterOtherSpace();
            }
        }

        // Checked as it is typed, without the network; tried once confirmed.
        Connections {
            target: otherSpaceField.input
            function onTextEdited() {
                spaceCheck.clear();
                row.otherSpaceProblem = ServiceSettings.problemWith(otherSpaceField.text);
            }
        }

        Text {
            id: otherSpaceProblemText

            objectName: "OtherSpaceProblem"
            width: parent.width
            leftPadding: 8
            rightPadding: 8
            visible: text !== ""
            text: row.otherSpaceNote
            wrapMode: Text.Wrap
            font.pixelSize: 14
            // Good news in the row's quiet colour, problems in the error colour.
            color: row.otherSpaceProblem === "" && spaceCheck.usable ? servicePicker.entryTextColour : Theme.dark ? Theme.color("error", 400) : Theme.color("error", 600)
        }
    }

    // The access token, for the hosted Spaces only.
    Column {
        width: parent.width
        topPadding: 8
        spacing: 4
        visible: servicePicker.value !== "local" || ServiceSettings.spaceOverride !== ""

        SettingsField {
            objectName: "TokenField"
            echoMode: TextInput.Password
            placeholder: TokenStore.hasToken ? "Access token stored" : "Access token (optional)"
            onAccepted: {
                TokenStore.setToken(text);
                text = "";
            }
        }

        Text {
            objectName: "TokenNote"
            width: parent.width
            leftPadding: 8
            rightPadding: 8
            visible: TokenStore.sessionOnly
            text: "No credential store on this computer: the token lasts until Zarnu closes."
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: servicePicker.entryTextColour
        }
    }

    Text {
        objectName: "SpaceOverrideNote"
        width: parent.width
        topPadding: 8
        leftPadding: 8
        rightPadding: 8
        visible: ServiceSettings.spaceOverride !== ""
        text: "ZARNU_SPACE is set: translations go to " + ServiceSettings.spaceOverride + " whatever is chosen here."
        wrapMode: Text.Wrap
        font.pixelSize: 14
        color: servicePicker.entryTextColour
    }
}
