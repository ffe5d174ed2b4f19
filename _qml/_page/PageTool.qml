import QtQuick 2.15
import "../_control"

Rectangle {
    id: i_tool
    color: "black"

    Item {
        id: i_tool_cache
        objectName: "_PAGE_CACHE_"
        anchors.fill: parent
        function update(json) {}
        function add(a, b, c) {}
        function del(hash) {}
    }
    Item {
        id: i_tool_credit
        objectName: "_CREDIT_"
        function updateTime() {}
    }
    CText {
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        m_textRatio: 0.04
        color: "grey"
        text: "도구"
    }
}
