import QtQuick 2.15
import "../_control"

// The catalogue: one row per programme with its banner, title and rating.
Rectangle {
    id: i_browse
    objectName: "_PAGE_BROWSE_"
    color: "black"

    property var m_program: []
    property alias m_list: i_browse_list

    CListBase {
        id: i_browse_list
        x: i_browse.width * (1 - i_main.m_bannerRatioWidth) / 2
        width: i_browse.width * i_main.m_bannerRatioWidth
        height: i_browse.height
        delegate: CItemBase {
            id: i_browse_row
            width: i_browse_list.width
            height: i_main.height * i_main.m_bannerRatioHeight
            CBanner {
                id: i_browse_banner
                x: 4
                y: 4
                height: parent.height - 8
                width: height * 8 / 3
                source: "file:" + i_main.m_pathData + "/program/banner/" + model.id
                m_text: model.title
            }
            CText {
                x: i_browse_banner.x + i_browse_banner.width + parent.height * 0.2
                width: parent.width - x
                height: parent.height * 0.5
                m_textRatio: 0.5
                text: model.title
                elide: Text.ElideRight
                color: i_browse_row.ListView.isCurrentItem ? i_main.m_mc : "white"
            }
            CText {
                x: i_browse_banner.x + i_browse_banner.width + parent.height * 0.2
                y: parent.height * 0.5
                width: parent.width - x
                height: parent.height * 0.3
                m_textRatio: 0.5
                color: "silver"
                text: model.channel + "  ·  " + (model.rating === "" ? "0" : model.rating) + "%"
            }
            onClicked: {
                i_browse_list.currentIndex = index
                i_main.command("update|program|" + model.id + "|-")
            }
        }
    }

    function update(json) {
        m_program = (typeof json === "string") ? JSON.parse(json) : json
        i_browse_list.model.clear()
        for (var i = 0; i < m_program.length; ++i) {
            var p = m_program[i]
            i_browse_list.model.append({ id: p.id, title: p.title, channel: p.channel || "",
                                         rating: p.rating || "" })
        }
        i_browse_list.positionViewAtBeginning()
    }
    function unsetHasNew(id, episode) {}
    function clickCurrent() {
        if (i_browse_list.currentItem)
            i_browse_list.currentItem.clicked()
    }
    function navTable(dy) {
        return { t: [[i_browse_list, "l", 0, 0, -1, -2]], s: 0 }
    }
}
