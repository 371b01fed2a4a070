import QtQuick
import QtQuick.Window

Window {
    width: 100
    notAProperty: 1
}
