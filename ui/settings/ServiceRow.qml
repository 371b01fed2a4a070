import QtQuick
import Zarnu.Theme
import Zarnu.Settings
import Zarnu.Service

// The sixth row of the settings screen: which service translates. "Other Space…" opens a text
// field under the row for an address or hub id, checked before it is stored; a Space named by
// ZARNU_SPACE overrides the choice, and the row says so.
SettingsRow {
    id: row

    label: "Translation service :"

    // The problem with the text last entered under "Other Space…"; empty when there is none.
    property string otherSpaceProblem

    // Asks the page to scroll what the row has just shown into view.
    signal revealRequested(Item item)

    // The message appears below the field, which may sit at the bottom of the page: once its
    // bindings have settled it is scrolled into view.
    onOtherSpaceProblemChanged: {
        // Qt 6.4 declares Qt.callLater as a plain property, which its qmllint then doubts.
        if (otherSpaceProblem !== "")
            Qt.callLater(() => row.revealRequested(otherSpaceProblemText)); // qmllint disable type
    }

    function enterOtherSpace() {
        row.otherSpaceProblem = ServiceSettings.chooseOtherSpace(otherSpaceField.text);
        if (row.otherSpaceProblem === "")
            TranslationService.loadLanguages();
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

        Text {
            id: otherSpaceProblemText

            objectName: "OtherSpaceProblem"
            width: parent.width
            leftPadding: 8
            rightPadding: 8
            visible: text !== ""
            text: row.otherSpaceProblem
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: Theme.dark ? Theme.color("error", 400) : Theme.color("error", 600)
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
