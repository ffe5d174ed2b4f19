import QtQuick 2.15

// Tab bar: the marker and the mouse area come first, the tab items after them.
Rectangle {
    id: i_tabbar
    color: "black"
    property int m_currentIndex: -1
    property int m_tabCount: children.length - 2
    property bool m_tabTop: false
    property var m_currentItem: tabItem(m_currentIndex)
    signal clicked()

    Rectangle {
        id: i_tabbar_marker
        width: i_tabbar.m_tabCount > 0 ? i_tabbar.width / i_tabbar.m_tabCount : 0
        height: i_tabbar.height / 20
        x: width * i_tabbar.m_currentIndex
        y: i_tabbar.m_tabTop ? 0 : i_tabbar.height - height
        color: i_main.m_mc
        Behavior on x { NumberAnimation { duration: 150 } }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            if (i_tabbar.m_tabCount <= 0)
                return
            i_main.m_previousTab = i_tabbar.m_currentIndex
            i_tabbar.m_currentIndex = Math.floor(mouse.x / (i_tabbar.width / i_tabbar.m_tabCount))
            i_tabbar.clicked()
        }
    }

    function tabItem(i) {
        return i >= 0 && i < m_tabCount ? children[i + 2] : undefined
    }
    function resize() {
        if (width <= 0 || height <= 0 || m_tabCount <= 0)
            return
        var w = width / m_tabCount
        for (var i = 0; i < m_tabCount; ++i) {
            var t = children[i + 2]
            t.x = i * w
            t.y = 0
            t.width = w
            t.height = height
        }
    }
    function recolor() {
        for (var i = 0; i < m_tabCount; ++i)
            children[i + 2].color = (i === m_currentIndex) ? i_main.m_mc : "white"
    }
    onWidthChanged: resize()
    onHeightChanged: resize()
    onM_currentIndexChanged: recolor()
    Connections {
        target: i_main
        function onM_mcChanged() { i_tabbar.recolor() }
    }
    Component.onCompleted: { resize(); recolor() }
}
