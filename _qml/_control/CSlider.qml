import QtQuick 2.15

// A slider bar: background, the parts that are on disk (m_ranges, fractions [from, to) of the
// file; m_value2 as one part from the start when no ranges are given) and the white fill up to
// m_value. A position slider (m_middle) is thicker and has a handle.
Item {
    id: i_slider
    property real m_value: 0
    property real m_value2: 0
    property var m_ranges: []
    property bool m_middle: false
    property alias m_pressed: i_slider_mouse.pressed
    property real m_bar: m_middle ? Math.max(4, height / 8) : Math.max(2, height / 20)

    Rectangle {
        id: i_slider_back
        width: parent.width
        height: i_slider.m_bar
        radius: height / 2
        anchors.verticalCenter: parent.verticalCenter
        color: "#3a3a3a"
    }
    Rectangle {
        visible: i_slider.m_ranges.length === 0
        width: parent.width * Math.max(0, Math.min(1, i_slider.m_value2))
        height: i_slider.m_bar
        radius: height / 2
        anchors.verticalCenter: parent.verticalCenter
        color: i_main.m_mc
    }
    Repeater {
        objectName: "_RANGES_"
        model: i_slider.m_ranges
        Rectangle {
            x: i_slider.width * Math.max(0, Math.min(1, modelData[0]))
            width: Math.max(1, i_slider.width * (Math.min(1, modelData[1]) - Math.max(0, modelData[0])))
            height: i_slider.m_bar
            anchors.verticalCenter: parent.verticalCenter
            color: i_main.m_mc
            opacity: 0.8
        }
    }
    Rectangle {
        width: parent.width * Math.max(0, Math.min(1, i_slider.m_value))
        height: i_slider.m_bar
        radius: height / 2
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
    }
    Rectangle {
        id: i_slider_handle
        visible: i_slider.m_middle
        width: Math.max(10, i_slider.height / 2.2)
        height: width
        radius: width / 2
        x: i_slider.width * Math.max(0, Math.min(1, i_slider.m_value)) - width / 2
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
        border.color: i_main.m_mc
        border.width: i_slider_mouse.pressed ? 3 : 1
    }
    MouseArea {
        id: i_slider_mouse
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        function follow(x) { i_slider.m_value = Math.max(0, Math.min(1, x / Math.max(1, i_slider.width))) }
        onPressed: follow(mouse.x)
        onPositionChanged: if (pressed) follow(mouse.x)
    }
}
