import QtQuick

Item {
    Component.onCompleted: {
        throw new Error("screen failed");
    }
}
