import QtQuick 2.15

// Text button.
CItemBase {
    property alias m_text: i_label.text
    property alias m_textControl: i_label
    CText {
        id: i_label
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
    }
}
