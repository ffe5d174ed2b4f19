import QtQuick 2.15

// Small black badge, for example "NEW!".
Rectangle {
    property alias m_text: i_mark_text.text
    color: "black"
    radius: 5
    Text {
        id: i_mark_text
        anchors.fill: parent
        color: "white"
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Math.max(12, parent.height * 0.7)
    }
}
