import QtQuick 2.15

// Icon left of caption; with m_center the pair is centred in the button.
CItemBase {
    id: i_bh
    property alias m_source: i_icon.m_source
    property alias m_image: i_icon
    property alias m_text: i_caption.text
    property bool m_center: false
    CImage {
        id: i_icon
        width: i_bh.height
        height: i_bh.height
        x: i_bh.m_center ? (i_bh.width - 2 * width) / 2 : 0
        scale: 0.6
    }
    Text {
        id: i_caption
        x: i_icon.x + i_icon.width
        width: i_bh.width - i_icon.width
        height: i_bh.height
        color: i_main.m_mc
        font.bold: true
        font.capitalization: Font.AllUppercase
        font.pixelSize: Math.max(12, i_bh.height * 0.4 * i_main.m_rtUp)
        verticalAlignment: Text.AlignVCenter
        clip: true
    }
}
