import QtQuick 2.15

// Icon over caption.
CItemBase {
    id: i_bv
    property alias m_source: i_icon.m_source
    property alias m_image: i_icon
    property alias m_text: i_caption.text
    CImage {
        id: i_icon
        width: i_bv.height * 2 / 3
        height: width
        anchors.horizontalCenter: parent.horizontalCenter
        scale: 0.8
    }
    Text {
        id: i_caption
        y: i_bv.height * 2 / 3
        width: i_bv.width
        height: i_bv.height / 3
        color: i_main.m_mc
        font.bold: true
        font.capitalization: Font.AllUppercase
        font.pixelSize: Math.max(12, i_bv.height * 0.26 * i_main.m_rtUp)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
