import QtQuick
import Zarnu.Theme

// One row of the settings screen: a label line with the row's picker directly below it, as wide
// as the row.
Column {
    id: row

    // Shown with runs of white space collapsed to one blank, as all interface text is.
    property string label

    width: parent.width

    Text {
        leftPadding: 8
        rightPadding: 8
        text: row.label.replace(/\s+/g, " ")
        color: Theme.textColor
        font.pixelSize: Theme.fontSize
        lineHeightMode: Text.FixedHeight
        lineHeight: Theme.lineHeight
    }
}
