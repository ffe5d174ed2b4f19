import QtQuick 2.15

// A clickable area: flashes in the skin colour when clicked and reports the end of the flash.
Item {
    id: i_base
    signal clicked()
    signal clickFinished()
    property alias m_rect: i_rect
    property alias m_mouse: i_mouse

    Rectangle {
        id: i_rect
        anchors.fill: parent
        radius: 5
        color: "#00000000"
    }

    SequentialAnimation {
        id: i_flash
        ColorAnimation { target: i_rect; property: "color"; to: "#ff999999"; duration: 60 }
        ColorAnimation { target: i_rect; property: "color"; to: "#00000000"; duration: 300 }
        onFinished: i_base.clickFinished()
    }

    MouseArea {
        id: i_mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: i_base.flash()
    }

    function flash() {
        i_flash.stop()
        i_rect.color = i_main.m_mc
        i_base.clicked()
        i_flash.start()
    }
}
