import QtQuick 2.15
import "../_control"
import "../Hangul.js" as Hangul

// The catalogue by category, genre, rating, recency and Hangul initial consonants.
Rectangle {
    id: i_browse
    objectName: "_PAGE_BROWSE_"
    color: "black"

    property var m_program: []
    property var m_id2title: ({})
    property alias m_list: i_browse_list
    property alias m_tab: i_browse_tab
    readonly property var m_categories: ["업데이트순", "시청율순", "가나다순", "드라마", "예능", "시사", "여행",
                                         "음악", "음식", "신작", "완결", "초성검색"]

    CTabList {
        id: i_browse_tab
        x: i_browse.width / 60
        width: i_browse.width * 0.2
        height: i_browse.height
        m_tabCount: i_main.m_et ? 8 : 12
        interactive: i_main.m_et
        m_fontPixelSize: i_browse.height / (i_main.m_et ? 22 : 32)
        model: ListModel {}
        Component.onCompleted: {
            for (var i = 0; i < i_browse.m_categories.length; ++i)
                model.append({ text: i_browse.m_categories[i], checked: false })
            currentIndex = 0
        }
        onCurrentIndexChanged: i_browse.refreshList()
    }

    CListBase {
        id: i_browse_list
        width: i_browse.width * i_main.m_bannerRatioWidth
        x: (i_browse.width - 0.75 * width) / 2
        height: i_browse.height
        delegate: CItemBrowse {
            m_model: model
            m_current: ListView.isCurrentItem
            onClicked: {
                i_browse_list.currentIndex = index
                i_main.m_previousTab = i_main_tab.m_currentIndex
                i_main_tab.m_currentIndex = 1
                // A catalogue row names no episode: the programme page selects its first row.
                i_main.command("update|program|" + model.id + "|-")
                if (i_main.m_at)
                    i_main_cursor.moveY(0)
            }
            onHeartClicked: i_page_favorite.toggle(model.id)
        }
    }

    Item {
        id: i_browse_initials
        visible: i_browse_tab.currentIndex === 11
        width: i_browse.width / (i_main.m_et ? 9 : 12)
        x: i_browse.width - width
        height: i_browse.height
        CColumn {
            width: parent.width / 2
            height: parent.height
            m_ratio: i_main.m_et ? [1, 8, 1] : [1, 14, 1]
            CButton {
                m_source: "qrc:/_img/clear.svg"
                onClicked: i_browse_initial.clear()
            }
            Text {
                id: i_browse_chosen
                color: i_main.m_mc
                font.bold: true
                wrapMode: Text.WrapAnywhere
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Math.max(1, i_browse.height / (i_main.m_et ? 14 : 17) * i_main.m_rtUp)
            }
            CButton {
                m_source: "qrc:/_img/backspace.svg"
                onClicked: i_browse_initial.deleteLast()
            }
        }
        CInitial {
            id: i_browse_initial
            x: parent.width / 2
            width: parent.width / 2
            height: parent.height
            onChanged: i_browse.filter(m_initials)
        }
    }

    function getLastEpisode(p) {
        var keys = p.episode ? Object.keys(p.episode) : []
        return keys.length ? p.episode[keys[keys.length - 1]] : ""
    }
    function newestHashKey(p) {
        var keys = p.hash ? Object.keys(p.hash) : []
        var newest = ""
        for (var i = 0; i < keys.length; ++i)
            if (keys[i] > newest)
                newest = keys[i]
        return newest
    }
    function sortByDate(a, b) {
        var ha = a.hash !== undefined, hb = b.hash !== undefined
        if (ha !== hb)
            return ha ? -1 : 1
        if (!ha)
            return 0
        var ka = newestHashKey(a), kb = newestHashKey(b)
        if (ka !== kb)
            return ka > kb ? -1 : 1
        if (a.time !== b.time)
            return a.time > b.time ? -1 : 1
        return 0
    }
    function sortByRating(a, b) {
        return parseFloat(b.rating) - parseFloat(a.rating)
    }
    function daysSince(text) {
        var parts = String(text).split("-")
        if (parts.length !== 3)
            return 1e9
        var begin = new Date(Number(parts[0]), Number(parts[1]) - 1, Number(parts[2]))
        var now = new Date()
        var today = new Date(now.getFullYear(), now.getMonth(), now.getDate())
        return Math.round((today - begin) / 86400000)
    }

    function update(data) {
        var programs = (typeof data === "string") ? JSON.parse(data) : data
        var titles = {}
        for (var i = 0; i < programs.length; ++i) {
            var p = programs[i]
            p.isFavorite = false
            p.hasNew = !i_page_history.watched(p.id, getLastEpisode(p))
            if (p.rating === undefined || p.rating === "")
                p.rating = "0"
            if (p.genre === undefined)
                p.genre = ""
            if (p.end !== undefined && p.end !== "")
                p.genre += "/완결"
            if (daysSince(p.begin) < 4 * 7)
                p.genre += "/신작"
            p.initial = Hangul.disassemble(p.title || "", true).map(function(g) { return g[0] })
            p.visible = 0
            titles[p.id] = p.title
        }
        m_program = programs
        m_id2title = titles
        refreshList()
    }
    function admitted(p, row) {
        if (row <= 2)
            return true
        if (row === 11)
            return p.visible === 1
        return p.genre.indexOf(m_categories[row]) >= 0
    }
    function refreshList() {
        var row = i_browse_tab.currentIndex
        var list = m_program.slice()
        if (row === 0)
            list.sort(sortByDate)
        else if (row === 1)
            list.sort(sortByRating)
        i_browse_list.model.clear()
        for (var i = 0; i < list.length; ++i) {
            var p = list[i]
            if (!admitted(p, row))
                continue
            if (row === 0) {
                var keys = p.episode ? Object.keys(p.episode) : []
                p.text = keys.length ? keys[keys.length - 1].substring(2) : ""
            } else {
                p.text = p.rating + "%"
            }
            i_browse_list.model.append({ id: p.id, title: p.title, text: p.text, hasNew: p.hasNew,
                                         isFavorite: p.isFavorite })
        }
        i_browse_list.positionViewAtBeginning()
    }
    function filter(initials) {
        console.log("INITIALS", JSON.stringify(initials))
        i_browse_chosen.text = initials.join("")
        for (var i = 0; i < m_program.length; ++i) {
            var p = m_program[i]
            var at = 0
            var ok = initials.length > 0
            for (var k = 0; ok && k < initials.length; ++k) {
                var found = p.initial.indexOf(initials[k], at)
                if (found < 0)
                    ok = false
                else
                    at = found + 1
            }
            p.visible = ok ? 1 : 0
        }
        refreshList()
    }
    function findProgram(id) {
        for (var i = 0; i < m_program.length; ++i)
            if (m_program[i].id === id)
                return m_program[i]
        return null
    }
    function findItem(id) {
        for (var i = 0; i < i_browse_list.model.count; ++i)
            if (i_browse_list.model.get(i).id === id)
                return i_browse_list.model.get(i)
        return null
    }
    function setFavorite(id, on) {
        var p = findProgram(id)
        if (p)
            p.isFavorite = on
        var item = findItem(id)
        if (item)
            item.isFavorite = on
    }
    function unsetHasNew(id, episode) {
        var p = findProgram(id)
        if (!p || String(episode) !== String(getLastEpisode(p)))
            return
        p.hasNew = false
        var item = findItem(id)
        if (item)
            item.hasNew = false
        var fav = i_page_favorite.findItem(id)
        if (fav)
            fav.hasNew = false
    }
    function clickCurrent() {
        if (i_browse_list.currentItem)
            i_browse_list.currentItem.clicked()
    }
    function navTable(dy) {
        return { t: [[i_browse_list, "l", 1, 1, -1, -2], [i_browse_tab, "l", 0, 0, -1, -2]], s: 0 }
    }
}
