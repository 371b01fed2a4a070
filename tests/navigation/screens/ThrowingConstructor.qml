import QtQuick
import ZarnuTest

Item {
    ThrowingItem {}
}
