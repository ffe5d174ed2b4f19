import QtQuick 2.15

// Programme banner; shows the title instead when the picture does not load. Banners arrive in
// the background after the list is shown: when the window announces one for this programme the
// picture is asked for again (the revision makes a new source, as the image cache is off anyway).
Image {
    id: i_banner
    property alias m_text: i_banner_text.text
    property string m_id: ""
    property int m_revision: 0
    source: m_id === "" ? "" : "file:" + i_main.m_pathData + "/program/banner/" + m_id
                               + (m_revision > 0 ? "?" + m_revision : "")
    Connections {
        target: i_main
        function onBannerLanded(id) {
            if (id === i_banner.m_id && i_banner.status !== Image.Ready)
                ++i_banner.m_revision
        }
    }
    clip: true
    fillMode: Image.PreserveAspectCrop
    asynchronous: true
    cache: false
    Text {
        id: i_banner_text
        anchors.fill: parent
        // Also while the picture loads: a row scrolled into view is never blank.
        visible: i_banner.status !== Image.Ready
        color: "white"
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        font.pixelSize: Math.max(12, i_banner.height * 0.28 * i_main.m_rtUp)
    }
}
