import QtQuick 2.15
import "../_control"

Rectangle {
    id: i_browse
    objectName: "_PAGE_BROWSE_"
    color: "black"

    CText {
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        m_textRatio: 0.04
        color: "grey"
        text: "찾기"
    }
    function update(json) {}
    function unsetHasNew(id, episode) {}
    function clickCurrent() {}
}
