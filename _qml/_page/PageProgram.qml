import QtQuick 2.15
import "../_control"

Rectangle {
    id: i_program
    objectName: "_PAGE_PROGRAM_"
    color: "black"
    property string m_id: ""

    CText {
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        m_textRatio: 0.04
        color: "grey"
        text: "프로그램"
    }
    function update(json, episode) {}
    function pressSearch() {}
}
