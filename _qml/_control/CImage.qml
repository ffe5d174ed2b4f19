import QtQuick 2.15
import QtGraphicalEffects 1.15

// An icon tinted with the skin colour.
Item {
    id: i_cimage
    property alias m_source: i_img.source
    property alias m_image: i_img
    property alias m_color: i_overlay.color

    Image {
        id: i_img
        anchors.centerIn: parent
        width: parent.width * i_main.m_rtUp
        height: parent.height * i_main.m_rtUp
        sourceSize.width: Math.max(1, width)
        sourceSize.height: Math.max(1, height)
        fillMode: Image.PreserveAspectFit
        visible: false
        smooth: true
    }
    ColorOverlay {
        id: i_overlay
        anchors.fill: i_img
        source: i_img
        color: i_main.m_mc
    }
}
