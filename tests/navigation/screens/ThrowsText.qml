import QtQuick

Item {
    Component.onCompleted: {
        throw "screen failed with a bare text";
    }
}
