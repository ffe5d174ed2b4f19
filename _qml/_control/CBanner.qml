import QtQuick 2.15

// Programme banner; shows the title instead when the picture does not load.
Image {
    id: i_banner
    property alias m_text: i_banner_text.text
    clip: true
    fillMode: Image.PreserveAspectCrop
    asynchronous: true
    cache: false
    Text {
        id: i_banner_text
        anchors.fill: parent
        visible: i_banner.status === Image.Error || i_banner.status === Image.Null
        color: "white"
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        font.pixelSize: Math.max(1, i_banner.height * 0.28 * i_main.m_rtUp)
    }
}
