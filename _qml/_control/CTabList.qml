import QtQuick 2.15

// Vertical text tabs.
ListView {
    id: i_tablist
    property int m_tabCount: 0
    property real m_fontPixelSize: 0
    property real m_imageX: 0
    signal clicked()
    clip: true
    interactive: false
    delegate: CItemBase {
        id: i_tab_row
        property string m_text: model.text
        property var m_model: model
        width: i_tablist.width
        height: i_tablist.m_tabCount > 0 ? i_tablist.height / i_tablist.m_tabCount : i_tablist.height
        Text {
            anchors.fill: parent
            // Room for the watched mark on the right, and as much on the left to stay centred.
            leftPadding: model.checked === true ? i_tab_row.height * 0.8 + i_tablist.m_imageX : 0
            rightPadding: leftPadding
            elide: Text.ElideRight
            text: model.text
            font.bold: true
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            color: i_tab_row.ListView.isCurrentItem ? i_main.m_mc : "white"
            font.pixelSize: Math.max(12, (i_tablist.m_fontPixelSize > 0 ? i_tablist.m_fontPixelSize
                                                                        : i_tab_row.height / 2) * i_main.m_rtUp)
        }
        CImage {
            visible: model.checked === true
            m_source: "qrc:/_img/visibility.svg"
            height: i_tab_row.height
            width: height
            scale: 0.6
            x: i_tablist.m_imageX !== 0 ? i_tab_row.width - i_tablist.m_imageX - width
                                        : i_tab_row.width - width
        }
        Rectangle {
            visible: i_tab_row.ListView.isCurrentItem
            color: i_main.m_mc
            width: i_tab_row.width * 0.9
            height: i_tab_row.height / 32
            x: (i_tab_row.width - width) / 2
            y: i_tab_row.height * 0.75
        }
        onClicked: {
            i_tablist.currentIndex = index
            i_tablist.clicked()
        }
    }
}
