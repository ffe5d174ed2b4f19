import QtQuick 2.15
import "../_control"
import "../Translator.js" as T

// The episodes in the local cache: play one again or delete it.
Item {
    id: i_cache
    objectName: "_PAGE_CACHE_"

    property alias m_list: i_cache_list
    property alias m_b_delete: i_cache_delete
    property alias m_b_play: i_cache_play

    CRow {
        anchors.fill: parent
        anchors.margins: parent.height * 0.03
        m_ratio: [12, 1, 3]
        Rectangle {
            color: "black"
            radius: 5
            border.width: 1
            border.color: "#555555"
            CListBase {
                id: i_cache_list
                x: parent.width * 0.025
                y: parent.height * 0.025
                width: parent.width * 0.95
                height: parent.height * 0.95
                delegate: CItemBase {
                    width: i_cache_list.width
                    height: i_main.height / (i_main.m_et ? 11 : 16)
                    Text {
                        anchors.fill: parent
                        text: model.fileName
                        elide: Text.ElideRight
                        font.bold: true
                        verticalAlignment: Text.AlignVCenter
                        color: parent.ListView.isCurrentItem ? i_main.m_mc : "silver"
                        font.pixelSize: Math.max(1, parent.height * 0.5 * i_main.m_rtUp)
                    }
                    onClicked: i_cache_list.currentIndex = index
                }
            }
        }
        Item {}
        CColumn {
            m_ratio: i_main.m_et ? [3, 1.6, 1, 1.6, 3] : [3, 1, 1, 1, 3]
            Item {}
            CButtonV {
                id: i_cache_delete
                m_source: "qrc:/_img/delete_forever.svg"
                m_text: "삭제"
                onClickFinished: i_cache.askDelete()
            }
            Item {}
            CButtonV {
                id: i_cache_play
                m_source: "qrc:/_img/play_arrow.svg"
                m_text: "재생"
                onClickFinished: {
                    var row = i_cache.currentRow()
                    if (row)
                        i_main.command("que|" + row.hash + "|0")
                }
            }
            Item {}
        }
    }

    function currentRow() {
        var i = i_cache_list.currentIndex
        return i >= 0 && i < i_cache_list.model.count ? i_cache_list.model.get(i) : null
    }
    function askDelete() {
        var row = currentRow()
        if (!row)
            return
        var playing = row.filePath === i_main_player.m_fileName
        i_main.command("busy|setImage|delete_forever.svg")
        i_main.command("busy|setTextA|_DeleteFile?_")
        i_main.command("busy|setTextB|" + row.fileName)
        i_main.command("busy|setActionOk|" + (playing ? "eject^" : "") + "delete;cache;" + row.hash)
        i_main.command("busy|start|okcancel")
    }
    function update(json) {
        var rows = (typeof json === "string") ? JSON.parse(json) : json
        var current = i_cache_list.currentIndex
        i_cache_list.model.clear()
        for (var i = 0; i < rows.length; ++i)
            i_cache_list.model.append({ filePath: rows[i].filePath, fileName: rows[i].fileName, hash: rows[i].hash })
        i_cache_list.currentIndex = Math.max(0, Math.min(current, i_cache_list.model.count - 1))
    }
    function add(filePath, fileName, hash) {
        var model = i_cache_list.model
        for (var i = 0; i < model.count; ++i) {
            if (model.get(i).hash === hash) {
                model.move(i, 0, 1)
                i_cache_list.currentIndex = 0
                return
            }
        }
        model.insert(0, { filePath: String(filePath), fileName: String(fileName), hash: String(hash) })
        i_cache_list.currentIndex = 0
    }
    function del(hash) {
        var model = i_cache_list.model
        for (var i = model.count - 1; i >= 0; --i) {
            if (model.get(i).hash === hash) {
                model.remove(i)
                i_cache_list.positionViewAtIndex(Math.min(i, model.count - 1), ListView.Contain)
                return
            }
        }
    }
    function navTable(dy, tab) {
        return { t: [[tab, "l", 2, 1, -1, -2], [i_cache_list, "l", 0, 2, -1, -2],
                     [i_cache_delete, "bf", 1, 0, -1, 3], [i_cache_play, "bf", 1, 0, 2, -2]], s: 1 }
    }
}
