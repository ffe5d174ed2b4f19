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

    property var m_index: ({})   // id -> programme
    property var m_row: ({})     // id -> row of the list model, for the rows now shown

    function getLastEpisode(p) {
        if (p.lastEpisode !== undefined)
            return p.lastEpisode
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
    // Rows from the back end come with their sort keys; a full programme has them computed here,
    // once, so that no comparison walks a programme's dates.
    function prepareKeys(p) {
        if (p.hasHash === undefined)
            p.hasHash = p.hash !== undefined
        if (p.newest === undefined)
            p.newest = newestHashKey(p)
        if (p.lastKey === undefined) {
            var keys = p.episode ? Object.keys(p.episode) : []
            p.lastKey = keys.length ? keys[keys.length - 1] : ""
        }
        p.lastEpisode = getLastEpisode(p)
        if (p.ratingValue === undefined)
            p.ratingValue = parseFloat(p.rating)
    }
    function sortByDate(a, b) {
        if (a.hasHash !== b.hasHash)
            return a.hasHash ? -1 : 1
        if (!a.hasHash)
            return 0
        if (a.newest !== b.newest)
            return a.newest > b.newest ? -1 : 1
        if (a.time !== b.time)
            return a.time > b.time ? -1 : 1
        return 0
    }
    function sortByRating(a, b) {
        return b.ratingValue - a.ratingValue
    }
    function startOfToday() {
        var now = new Date()
        return new Date(now.getFullYear(), now.getMonth(), now.getDate())
    }
    function daysSince(text, today) {
        var parts = String(text).split("-")
        if (parts.length !== 3)
            return 1e9
        var begin = new Date(Number(parts[0]), Number(parts[1]) - 1, Number(parts[2]))
        return Math.round(((today || startOfToday()) - begin) / 86400000)
    }
    // Initial consonants of the title, made when the initials search first needs them: taking
    // every title apart at start-up costs more than the rest of the feed together.
    function initialsOf(p) {
        if (p.initial === undefined)
            p.initial = Hangul.disassemble(p.title || "", true).map(function(g) { return g[0] })
        return p.initial
    }

    // The catalogue in parts, one per turn of the event loop, so that no frame waits for
    // thousands of rows: each part is prepared and indexed aside, showParts() then lists them
    // all. update() takes a whole catalogue at once.
    property var m_parts: null
    function addPart(data, first) {
        if (first || !m_parts)
            m_parts = { programs: [], titles: {}, index: {}, today: startOfToday() }
        var programs = (typeof data === "string") ? JSON.parse(data) : data
        var parts = m_parts
        for (var i = 0; i < programs.length; ++i) {
            var p = programs[i]
            if (p.rating === undefined || p.rating === "")
                p.rating = "0"
            prepareKeys(p)
            p.isFavorite = i_page_favorite.isFavorite(p.id)
            p.hasNew = !i_page_history.watched(p.id, p.lastEpisode)
            if (p.genres !== undefined) {
                p.genre = p.genres // the back end added the tags below already
            } else {
                if (p.genre === undefined)
                    p.genre = ""
                if (p.end !== undefined && p.end !== "")
                    p.genre += "/완결"
                if (daysSince(p.begin, parts.today) < 4 * 7)
                    p.genre += "/신작"
            }
            p.visible = 0
            parts.titles[p.id] = p.title
            parts.index[p.id] = p
            parts.programs.push(p)
        }
    }
    function showParts() {
        if (!m_parts)
            return
        m_program = m_parts.programs
        m_id2title = m_parts.titles
        m_index = m_parts.index
        m_parts = null
        refreshList()
    }
    function update(data) {
        addPart(data, true)
        showParts()
    }
    function admitted(p, row) {
        if (row <= 2)
            return true
        if (row === 11)
            return p.visible === 1
        return p.genre.indexOf(m_categories[row]) >= 0
    }
    // The programmes in the newest-first order by the ranks the back end made, or null when
    // they are missing or disagree with sortByDate (a sort is then needed).
    function byRank(programs) {
        var list = new Array(programs.length)
        for (var i = 0; i < programs.length; ++i) {
            var r = programs[i].dateRank
            if (r === undefined || r < 0 || r >= programs.length || list[r] !== undefined)
                return null
            list[r] = programs[i]
        }
        for (var k = 1; k < list.length; ++k)
            if (sortByDate(list[k - 1], list[k]) > 0)
                return null
        return list
    }
    function refreshList() {
        var row = i_browse_tab.currentIndex
        var list = row === 0 ? byRank(m_program) : null
        if (list === null) {
            list = m_program.slice()
            if (row === 0)
                list.sort(sortByDate)
            else if (row === 1)
                list.sort(sortByRating)
        }
        var rows = []
        var at = {}
        for (var i = 0; i < list.length; ++i) {
            var p = list[i]
            if (!admitted(p, row))
                continue
            p.text = row === 0 ? p.lastKey.substring(2) : p.rating + "%"
            at[p.id] = rows.length
            rows.push({ id: p.id, title: p.title, text: p.text, hasNew: p.hasNew, isFavorite: p.isFavorite })
        }
        m_row = at
        i_browse_list.model.clear()
        // One append of the whole array: one model reset instead of a signal per row.
        i_browse_list.model.append(rows)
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
                var found = initialsOf(p).indexOf(initials[k], at)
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
        return m_index.hasOwnProperty(id) ? m_index[id] : null
    }
    function rowOf(id) {
        return m_row.hasOwnProperty(id) ? m_row[id] : -1
    }
    function findItem(id) {
        var row = rowOf(id)
        return row >= 0 ? i_browse_list.model.get(row) : null
    }
    function setFavorite(id, on) {
        var p = findProgram(id)
        if (p)
            p.isFavorite = on
        var row = rowOf(id)
        if (row >= 0)
            i_browse_list.model.setProperty(row, "isFavorite", on)
    }
    function unsetHasNew(id, episode) {
        var p = findProgram(id)
        if (!p || String(episode) !== String(p.lastEpisode))
            return
        p.hasNew = false
        var row = rowOf(id)
        if (row >= 0)
            i_browse_list.model.setProperty(row, "hasNew", false)
        i_page_favorite.setHasNew(id, false)
    }
    function clickCurrent() {
        if (i_browse_list.currentItem)
            i_browse_list.currentItem.clicked()
    }
    function navTable(dy) {
        return { t: [[i_browse_list, "l", 1, 1, -1, -2], [i_browse_tab, "l", 0, 0, -1, -2]], s: 0 }
    }
}
