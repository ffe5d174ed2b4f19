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

    function store() {
        i_main.m_settings.favorite = m_favorite.slice()
    }
    function isFavorite(id) {
        return m_favorite.indexOf(id) >= 0
    }
    function add(id) {
        if (m_favorite.indexOf(id) < 0) {
            var list = m_favorite.slice()
            list.push(id)
            m_favorite = list
        }
        store()
        console.log("FAVORITE ADDED :", JSON.stringify(m_favorite))
    }
    function remove(id) {
        m_favorite = m_favorite.filter(function(f) { return f !== id })
        store()
        console.log("FAVORITE REMOVED :", JSON.stringify(m_favorite))
    }
    function toggle(id) {
        var on = isFavorite(id)
        i_page_browse.setFavorite(id, !on)
        if (on)
            remove(id)
        else
            add(id)
        update()
    }
    function update() {
        var stored = i_main.m_settings.favorite
        m_favorite = stored ? Array.prototype.slice.call(stored) : []
        var programs = i_page_browse.m_program
        for (var i = 0; i < programs.length; ++i)
            i_page_browse.setFavorite(programs[i].id, false)
        var kept = []
        for (var k = m_favorite.length - 1; k >= 0; --k) {
            var p = i_page_browse.findProgram(m_favorite[k])
            if (p) {
                i_page_browse.setFavorite(p.id, true)
                kept.push(p)
            } else {
                remove(m_favorite[k]) // gone from the catalogue: no longer a favourite
            }
        }
        kept.sort(function(a, b) { return a.title < b.title ? -1 : (a.title > b.title ? 1 : 0) })
        i_favorite_list.model.clear()
        for (var j = 0; j < kept.length; ++j)
            i_favorite_list.model.append({ id: kept[j].id, title: kept[j].title, text: kept[j].rating + "%",
                                           hasNew: kept[j].hasNew, isFavorite: true })
        if (i_page_program.m_id !== "")
            i_page_program.m_isFavorite = isFavorite(i_page_program.m_id)
    }
    function findItem(id) {
        for (var i = 0; i < i_favorite_list.model.count; ++i)
            if (i_favorite_list.model.get(i).id === id)
                return i_favorite_list.model.get(i)
        return null
    }
    function navTable(dy) {
        return { t: [[i_favorite_list, "l", 0, 0, -1, -2]], s: 0 }
    }
}
