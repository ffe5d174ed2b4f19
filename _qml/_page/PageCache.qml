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

    // What the listed episodes take, against the limit set on the settings page.
    property real m_total: 0
    Text {
        id: i_cache_total
        objectName: "_CACHE_TOTAL_"
        x: parent.height * 0.03
        width: parent.width * 0.75 - x
        height: Math.max(20, parent.height * 0.07)
        color: "silver"
        font.bold: true
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Math.max(12, height * 0.5)
        text: "사용 중 " + i_cache.sizeText(i_cache.m_total) + " / 최대 "
              + i_page_tool.m_page_setting.m_size + " GB"
    }
    CRow {
        anchors.fill: parent
        anchors.margins: parent.height * 0.03
        anchors.topMargin: i_cache_total.height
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
                    id: i_cache_row
                    width: i_cache_list.width
                    height: Math.max(24, i_main.height / (i_main.m_et ? 11 : 16))
                    Text {
                        width: parent.width * 0.78
                        height: parent.height
                        text: model.fileName
                        elide: Text.ElideRight
                        font.bold: true
                        verticalAlignment: Text.AlignVCenter
                        color: i_cache_row.ListView.isCurrentItem ? i_main.m_mc : "silver"
                        font.pixelSize: Math.max(12, parent.height * 0.5 * i_main.m_rtUp)
                    }
                    Text {
                        x: parent.width * 0.8
                        width: parent.width * 0.2 - 8
                        height: parent.height
                        text: model.size >= 0 ? i_cache.sizeText(model.size) : "받는 중"
                        horizontalAlignment: Text.AlignRight
                        verticalAlignment: Text.AlignVCenter
                        color: "silver"
                        font.pixelSize: Math.max(12, parent.height * 0.45 * i_main.m_rtUp)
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

    function sizeText(bytes) {
        var b = Number(bytes)
        if (b >= 1024 * 1024 * 1024)
            return (b / (1024 * 1024 * 1024)).toFixed(1) + " GB"
        if (b >= 1024 * 1024)
            return (b / (1024 * 1024)).toFixed(0) + " MB"
        return Math.ceil(b / 1024) + " KB"
    }
    function sumSizes() {
        var total = 0
        for (var i = 0; i < i_cache_list.model.count; ++i)
            total += Math.max(0, Number(i_cache_list.model.get(i).size))
        m_total = total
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
        // One video of several in its torrent goes alone (with its subtitle files); the last one
        // takes the torrent with it, and the prompt says so.
        var others = 0
        for (var i = 0; i < i_cache_list.model.count; ++i) {
            var r = i_cache_list.model.get(i)
            if (r.hash === row.hash && r.filePath !== row.filePath)
                ++others
        }
        var alone = others > 0 && row.inside !== ""
        i_main.command("busy|setImage|delete_forever.svg")
        i_main.command("busy|setTextA|_DeleteFile?_")
        i_main.command("busy|setTextB|" + row.fileName + (alone ? "" : " " + T.t("DeleteTorrent")))
        i_main.command("busy|setActionOk|" + (playing ? "eject^" : "")
                       + (alone ? "delete;file;" + row.hash + ";" + encodeURIComponent(row.inside) : "delete;cache;" + row.hash))
        i_main.command("busy|start|okcancel")
    }
    function update(json) {
        var rows = (typeof json === "string") ? JSON.parse(json) : json
        var current = i_cache_list.currentIndex
        i_cache_list.model.clear()
        for (var i = 0; i < rows.length; ++i)
            i_cache_list.model.append({ filePath: rows[i].filePath, fileName: rows[i].fileName, hash: rows[i].hash,
                                        inside: rows[i].inside || "",
                                        size: rows[i].size === undefined ? -1 : Number(rows[i].size) })
        sumSizes()
        i_cache_list.currentIndex = Math.max(0, Math.min(current, i_cache_list.model.count - 1))
        i_main_cursor.refocus(i_cache_list)
    }
    function add(filePath, fileName, hash, inside) {
        var model = i_cache_list.model
        for (var i = 0; i < model.count; ++i) {
            if (model.get(i).filePath === String(filePath)) {
                model.move(i, 0, 1)
                i_cache_list.currentIndex = 0
                return
            }
        }
        model.insert(0, { filePath: String(filePath), fileName: String(fileName), hash: String(hash),
                          inside: inside === undefined ? "" : String(inside), size: -1 })
        i_cache_list.currentIndex = 0
    }
    function del(hash) {
        var model = i_cache_list.model
        for (var i = model.count - 1; i >= 0; --i) {
            if (model.get(i).hash === hash) {
                model.remove(i)
                sumSizes()
                i_cache_list.positionViewAtIndex(Math.min(i, model.count - 1), ListView.Contain)
                return
            }
        }
    }
    // Return on an episode plays it, as 재생 does.
    function navTable(dy, tab) {
        return { t: [[tab, "l", 0, 1, -1, -2], [i_cache_list, "l", 0, 2, -1, -2, function() { i_cache_play.clickFinished() }],
                     [i_cache_delete, "bf", 1, 0, -1, 3], [i_cache_play, "bf", 1, 0, 2, -2]], s: 1 }
    }
}
