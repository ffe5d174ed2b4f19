import QtQuick 2.15

// A programme row: banner (the click area), a "NEW!" badge, the row text and the heart.
Item {
    id: i_row
    property var m_model
    property bool m_current: false
    property bool m_favoriteRow: false
    signal clicked()
    signal heartClicked()
    width: ListView.view ? ListView.view.width : 0
    height: i_main.height * 0.2

    CItemBase {
        id: i_row_banner_area
        width: i_row.width * 0.75
        height: i_row.height
        CBanner {
            id: i_row_banner
            anchors.fill: parent
            anchors.margins: 4
            m_id: i_row.m_model ? i_row.m_model.id : ""
            m_text: i_row.m_model ? i_row.m_model.title : ""
        }
        Rectangle {
            anchors.fill: i_row_banner
            color: "transparent"
            border.width: i_row.m_current ? 2 : 0
            border.color: i_main.m_mc
        }
        CMark {
            visible: i_row.m_model ? i_row.m_model.hasNew === true : false
            width: Math.max(i_row_banner.width / 12 + 24, 48)
            height: Math.max(i_row_banner.height / 8, 18)
            x: i_row_banner.x + i_row_banner.width - width - 4
            y: i_row_banner.y + i_row_banner.height - height - 4
            m_text: "NEW!"
        }
        onClicked: i_row.clicked()
    }
    CColumn {
        x: i_row.width * 0.75
        width: i_row.width * 0.25
        height: i_row.height
        m_ratio: i_main.m_et ? [1, 1.5, 0.5, 1.5, 1] : [1, 1, 1, 1, 1]
        Item {}
        Text {
            text: i_row.m_model ? (i_row.m_model.text || "") : ""
            color: i_main.m_mc
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Math.max(12, height * 0.62 * i_main.m_rtUp)
        }
        Item {}
        CButton {
            m_source: i_row.m_model && i_row.m_model.isFavorite ? "qrc:/_img/favorite.svg"
                                                                : "qrc:/_img/favorite_border.svg"
            onClicked: if (!i_row.m_favoriteRow) i_row.heartClicked()
            onClickFinished: if (i_row.m_favoriteRow) i_row.heartClicked()
        }
        Item {}
    }
}
