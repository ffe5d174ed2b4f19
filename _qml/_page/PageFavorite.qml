import QtQuick 2.15
import "../_control"

// The favourite programmes, by title; stored as ids in the "favorite" setting.
Rectangle {
    id: i_favorite
    objectName: "_PAGE_FAVORITE_"
    color: "black"

    property var m_favorite: []
    property alias m_list: i_favorite_list

    CListBase {
        id: i_favorite_list
        width: i_favorite.width * i_main.m_bannerRatioWidth
        x: (i_favorite.width - 0.75 * width) / 2
        height: i_favorite.height
        delegate: CItemBrowse {
            m_model: model
            m_current: ListView.isCurrentItem
            m_favoriteRow: true
            onClicked: {
                i_favorite_list.currentIndex = index
                i_main.m_previousTab = i_main_tab.m_currentIndex
                i_main_tab.m_currentIndex = 1
                i_main.command("update|program|" + model.id + "|-")
                if (i_main.m_at)
                    i_main_cursor.moveY(0)
            }
            onHeartClicked: {
                model.isFavorite = false
                i_favorite.toggle(model.id)
            }
        }
    }

    // What an empty page is for, and how to fill it.
    Column {
        objectName: "_FAVORITE_EMPTY_"
        visible: i_favorite_list.model.count === 0
        anchors.centerIn: parent
        width: parent.width * 0.8
        spacing: i_favorite.height * 0.02
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: "white"
            font.pixelSize: Math.max(18, i_favorite.height * 0.045)
            text: "즐겨찾기한 프로그램이 없습니다"
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: "#bbbbbb"
            font.pixelSize: Math.max(14, i_favorite.height * 0.03)
            text: "찾기나 프로그램 화면에서 하트를 누르면 여기에 모입니다"
        }
        Item {
            width: parent.width
            height: i_favorite.height * 0.03
        }
        // The way there, for the keyboard as much as the mouse.
        CButtonT {
            id: i_favorite_find
            objectName: "_FAVORITE_FIND_"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.max(parent.width * 0.4, i_favorite.height * 0.4)
            height: Math.max(36, i_favorite.height * 0.09)
            m_text: "프로그램 찾기로 가기"
            m_rect.border.width: 1
            m_rect.border.color: i_main.m_mc
            onClickFinished: i_main.showTab(2)
        }
    }

    property var m_set: ({})     // id -> true, for the ids of m_favorite
    property var m_marked: ({})  // id -> true, for the browse rows whose heart is on
    property var m_row: ({})     // id -> row of the list model

    function store() {
        i_main.m_settings.favorite = m_favorite.slice()
    }
    function setList(list) {
        var set = {}
        for (var i = 0; i < list.length; ++i)
            set[list[i]] = true
        m_favorite = list
        m_set = set
    }
    function isFavorite(id) {
        return m_set.hasOwnProperty(id)
    }
    function add(id) {
        if (!isFavorite(id)) {
            var list = m_favorite.slice()
            list.push(id)
            setList(list)
        }
        store()
        console.log("FAVORITE ADDED :", JSON.stringify(m_favorite))
    }
    function remove(id) {
        setList(m_favorite.filter(function(f) { return f !== id }))
        store()
        console.log("FAVORITE REMOVED :", JSON.stringify(m_favorite))
    }
    function toggle(id) {
        var on = isFavorite(id)
        if (on)
            remove(id)
        else
            add(id)
        update()
    }
    // Touches only the programmes whose state changes and the favourites' own rows: never a walk
    // over the whole catalogue.
    function update() {
        var stored = i_main.m_settings.favorite
        setList(stored ? Array.prototype.slice.call(stored) : [])
        var marked = {}
        var kept = []
        for (var k = m_favorite.length - 1; k >= 0; --k) {
            var p = i_page_browse.findProgram(m_favorite[k])
            if (p) {
                marked[p.id] = true
                kept.push(p)
            } else {
                remove(m_favorite[k]) // gone from the catalogue: no longer a favourite
            }
        }
        for (var old in m_marked)
            if (!marked.hasOwnProperty(old))
                i_page_browse.setFavorite(old, false)
        for (var now in marked)
            if (!m_marked.hasOwnProperty(now))
                i_page_browse.setFavorite(now, true)
        m_marked = marked
        kept.sort(function(a, b) { return a.title < b.title ? -1 : (a.title > b.title ? 1 : 0) })
        var rows = []
        var at = {}
        for (var j = 0; j < kept.length; ++j) {
            at[kept[j].id] = j
            rows.push({ id: kept[j].id, title: kept[j].title, text: kept[j].rating === undefined || kept[j].rating === "" ? "-" : kept[j].rating + "%",
                        hasNew: kept[j].hasNew, isFavorite: true })
        }
        m_row = at
        i_favorite_list.model.clear()
        i_favorite_list.model.append(rows)
        i_main_cursor.refocus(i_favorite_list)
        if (i_page_program.m_id !== "")
            i_page_program.m_isFavorite = isFavorite(i_page_program.m_id)
    }
    function findItem(id) {
        return m_row.hasOwnProperty(id) ? i_favorite_list.model.get(m_row[id]) : null
    }
    function setHasNew(id, on) {
        if (m_row.hasOwnProperty(id))
            i_favorite_list.model.setProperty(m_row[id], "hasNew", on)
    }
    function navTable(dy) {
        return { t: [[i_favorite_list, "l", 0, 0, -1, -2], [i_favorite_find, "bf", 1, 1, -1, -2]],
                 s: i_favorite_list.count > 0 ? 0 : 1 }
    }
}
