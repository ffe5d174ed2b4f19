import QtQuick 2.15

// Icon button.
CItemBase {
    property alias m_source: i_icon.m_source
    property alias m_image: i_icon
    CImage {
        id: i_icon
        anchors.fill: parent
    }
}
