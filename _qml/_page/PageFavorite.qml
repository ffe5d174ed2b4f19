import QtQuick 2.15
import "../_control"

Rectangle {
    id: i_favorite
    objectName: "_PAGE_FAVORITE_"
    color: "black"

    CText {
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        m_textRatio: 0.04
        color: "grey"
        text: "즐겨찾기"
    }
    function update() {}
}
