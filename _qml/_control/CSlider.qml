import QtQuick 2.15

// Three bars: background (pulsing while m_middle), the middle value and the white fill.
Item {
    id: i_slider
    property real m_value: 0
    property real m_value2: 0
    property bool m_middle: false
    property alias m_pressed: i_slider_mouse.pressed
    property real m_bar: height / 20
    property color m_pulse: i_main.m_mc

    SequentialAnimation on m_pulse {
        running: i_slider.m_middle && i_slider.visible
        loops: Animation.Infinite
        ColorAnimation { to: "#aaaaaa"; duration: 1000 }
        ColorAnimation { to: "#000000"; duration: 1000 }
    }

    Rectangle {
        id: i_slider_back
        width: parent.width
        height: i_slider.m_bar
        anchors.verticalCenter: parent.verticalCenter
        color: i_slider.m_middle ? i_slider.m_pulse : i_main.m_mc
    }
    Rectangle {
        width: parent.width * Math.max(0, Math.min(1, i_slider.m_value2))
        height: i_slider.m_bar
        anchors.verticalCenter: parent.verticalCenter
        color: i_main.m_mc
    }
    Rectangle {
        width: parent.width * Math.max(0, Math.min(1, i_slider.m_value))
        height: i_slider.m_bar
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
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
