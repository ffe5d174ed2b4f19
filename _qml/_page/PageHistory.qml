import QtQuick 2.15
import "../_control"

Rectangle {
    id: i_history
    objectName: "_PAGE_HISTORY_"
    color: "black"

    CText {
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        m_textRatio: 0.04
        color: "grey"
        text: "시청기록"
    }
    function update(text) {}
    function add(a, b) {}
}
