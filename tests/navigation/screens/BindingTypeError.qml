import QtQuick

Item {
    property var missing
    implicitHeight: missing.height
}
