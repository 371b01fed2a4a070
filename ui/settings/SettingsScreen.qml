import QtQuick
import Zarnu.Settings
import Zarnu.Frame
import Zarnu.Theme
import Zarnu.Program

// The settings screen: a header with the back arrow to the record screen and seven rows, each a
// label over a picker that changes one of the stored choices at once. The language pickers list
// what the chosen translation service offers, or the built-in tables while it says nothing.
Item {
    id: screen

    implicitHeight: page.implicitHeight

    // Asks the page around the screen to scroll `item` into view.
    signal revealRequested(Item item)

    Component.onCompleted: TranslationService.loadLanguages()

    Column {
        id: page

        width: parent.width

        Item {
            id: header

            width: parent.width
            height: 12 + 24 + 12

            Link {
                objectName: "backLink"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                target: "settings"
                Accessible.role: Accessible.Button
                Accessible.name: "Back"

                HeaderButton {
                    hint: "Back"
                    iconPath: "M8 7V11L2 6L8 1V5H13C17.4183 5 21 8.58172 21 13C21 17.4183 17.4183 21 13 21H4V19H13C16.3137 19 19 16.3137 19 13C19 9.68629 16.3137 7 13 7H8Z"
                }
            }
        }

        Column {
            id: mainArea

            x: 20
            width: parent.width - 2 * 20
            topPadding: 20
            bottomPadding: 20
            spacing: 20

            // Said once, above the choices, while they cannot be saved.
            Text {
                objectName: "SaveProblem"
                width: parent.width
                visible: text !== ""
                text: Preferences.saveProblem
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: Theme.dark ? Theme.color("error", 400) : Theme.color("error", 600)
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }

            // Device entries come in the order the routing pass listed the devices, after the
            // entry of no choice.
            SettingsRow {
                label: "Microphone :"

                Picker {
                    objectName: "MicrophonePicker"
                    width: parent.width
                    placeholder: "Select Device"
                    maximumListHeight: 300
                    entries: SettingsEntries.microphones(Preferences.microphones)
                    Component.onCompleted: value = Preferences.microphone
                    onChosen: value => Preferences.updateMicrophone(value)
                }
            }

            // Where the live microphone is heard.
            SettingsRow {
                label: "Input Device  :"

                Picker {
                    objectName: "InputDevicePicker"
                    width: parent.width
                    placeholder: "Select Device"
                    maximumListHeight: 300
                    entries: SettingsEntries.monitors(Preferences.devices)
                    Component.onCompleted: value = Preferences.monitorDevice
                    onChosen: value => Preferences.updateMonitorDevice(value)
                }
            }

            SettingsRow {
                label: "Output Device  :"

                Picker {
                    objectName: "OutputDevicePicker"
                    width: parent.width
                    placeholder: "Select Device"
                    maximumListHeight: 300
                    entries: SettingsEntries.outputs(Preferences.devices)
                    Component.onCompleted: value = Preferences.outputDevice
                    onChosen: value => Preferences.updateOutputDevice(value)
                }
            }

            SettingsRow {
                label: "Translate from :"

                Picker {
                    objectName: "FromLanguagePicker"
                    width: parent.width
                    placeholder: "Select language"
                    maximumListHeight: 300
                    entries: ServiceSettings.languageEntries(TranslationService.sourceLanguages, Languages.sourceLanguages, value)
                    Component.onCompleted: value = Preferences.fromLanguage
                    onChosen: value => Preferences.updateFromLanguage(value)
                }
            }

            SettingsRow {
                label: "To :"

                Picker {
                    id: toLanguagePicker

                    objectName: "ToLanguagePicker"
                    width: parent.width
                    placeholder: "Select language"
                    maximumListHeight: 300
                    entries: ServiceSettings.languageEntries(TranslationService.targetLanguages, Languages.targetLanguages, value)
                    Component.onCompleted: value = Preferences.toLanguage
                    onChosen: value => Preferences.updateToLanguage(value)
                }

                // Why the lists above may not be what the service offers now.
                Text {
                    objectName: "LanguagesProblem"
                    width: parent.width
                    topPadding: 4
                    leftPadding: 8
                    rightPadding: 8
                    visible: text !== ""
                    text: TranslationService.languagesProblem
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: toLanguagePicker.entryTextColour
                }
            }

            SettingsRow {
                label: "theme :"

                Picker {
                    objectName: "ThemePicker"
                    width: parent.width
                    placeholder: "Select Theme"
                    entries: ["light", "dark"]
                    // The only picker that follows later changes of its choice.
                    value: Preferences.theme
                    onChosen: value => Preferences.updateTheme(value)
                }
            }

            ServiceRow {
                onRevealRequested: item => screen.revealRequested(item)
            }
        }
    }
}
