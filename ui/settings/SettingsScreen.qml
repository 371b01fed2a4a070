import QtQuick
import Zarnu.Settings
import Zarnu.Frame
import Zarnu.Service

// The settings screen: a header with the back arrow to the record screen and six rows, each a
// label over a picker that changes one of the stored choices at once. The language pickers list
// what the chosen translation service offers, or the built-in tables while it says nothing.
Item {
    id: screen

    implicitHeight: page.implicitHeight

    // Asks the page around the screen to scroll `item` into view.
    signal revealRequested(Item item)

    // Device entries for both device pickers, in the order the routing pass listed them.
    readonly property var deviceEntries: SettingsEntries.devices(Preferences.devices)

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

                HeaderButton {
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

            SettingsRow {
                label: "Input Device  :"

                Picker {
                    objectName: "InputDevicePicker"
                    width: parent.width
                    placeholder: "Select Device"
                    maximumListHeight: 300
                    entries: screen.deviceEntries
                    Component.onCompleted: value = Preferences.inputDevice
                    onChosen: value => Preferences.updateInputDevice(value)
                }
            }

            SettingsRow {
                label: "Output Device  :"

                Picker {
                    objectName: "OutputDevicePicker"
                    width: parent.width
                    placeholder: "Select Device"
                    maximumListHeight: 300
                    entries: screen.deviceEntries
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
                    objectName: "ToLanguagePicker"
                    width: parent.width
                    placeholder: "Select language"
                    maximumListHeight: 300
                    entries: ServiceSettings.languageEntries(TranslationService.targetLanguages, Languages.targetLanguages, value)
                    Component.onCompleted: value = Preferences.toLanguage
                    onChosen: value => Preferences.updateToLanguage(value)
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
