import QtQuick
import Zarnu.Theme

// What the main window shows.
Rectangle {
    color: Theme.dark ? Theme.color("dark", 900) : Theme.color("light", 100)
}
