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
    readonly property var m_categories: ["업데이트순", "시청률순", "가나다순", "드라마", "예능", "시사", "여행",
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

    readonly property bool m_initialsShown: i_browse_tab.currentIndex === 11

    CListBase {
        id: i_browse_list
        // With the consonant panel open the rows move left to leave it room.
        width: i_browse.m_initialsShown ? i_browse.width * 0.52 : i_browse.width * i_main.m_bannerRatioWidth
        x: i_browse.m_initialsShown ? i_browse.width * 0.225 : (i_browse.width - 0.75 * width) / 2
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
    Text {
        id: i_browse_hint
        objectName: "_INITIALS_HINT_"
        visible: i_browse.m_initialsShown && i_browse_list.count === 0
        x: i_browse_list.x
        width: i_browse_list.width
        height: i_browse.height
        color: "silver"
        font.bold: true
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        lineHeight: 1.4
        font.pixelSize: Math.max(14, i_browse.height / 26)
        text: i_browse_initial.m_initials.length === 0
              ? "오른쪽의 자음을 차례로 눌러\n제목의 초성으로 찾아보세요\n(예: ㄹ ㄴ ㅁ → 런닝맨)"
              : "찾는 프로그램이 없습니다"
    }

    Item {
        id: i_browse_initials
        visible: i_browse.m_initialsShown
        x: i_browse.width * 0.76
        width: i_browse.width * 0.23
        height: i_browse.height
        CButton {
            id: i_browse_clear
            width: parent.width / 4
            height: Math.min(width, i_browse.height * 0.12)
            m_source: "qrc:/_img/clear.svg"
            onClicked: i_browse_initial.clear()
        }
        Text {
            id: i_browse_chosen
            x: i_browse_clear.width
            width: parent.width / 2
            height: i_browse_clear.height
            color: i_main.m_mc
            font.bold: true
            elide: Text.ElideLeft
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Math.max(14, height * 0.5)
        }
        CButton {
            id: i_browse_delete
            x: parent.width - width
            width: parent.width / 4
            height: i_browse_clear.height
            m_source: "qrc:/_img/backspace.svg"
            onClicked: i_browse_initial.deleteLast()
        }
        CInitial {
            id: i_browse_initial
            y: i_browse_clear.height
            width: parent.width
            height: parent.height - y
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
    // Rows from the back end come with their sort keys; a full programme has them computed here,
    // once, so that no comparison walks a programme's dates.
    function prepareKeys(p) {
        if (p.lastKey === undefined) {
            var keys = p.episode ? Object.keys(p.episode) : []
            p.lastKey = keys.length ? keys[keys.length - 1] : ""
        }
        p.lastEpisode = getLastEpisode(p)
        // An unknown rating ("") sorts as zero.
        if (p.ratingValue === undefined)
            p.ratingValue = parseFloat(p.rating) || 0
    }
    // The page's three orders, as the back end ranks them (ProgramFiles::rows); these serve a
    // catalogue handed over whole, without ranks.
    function sortByDate(a, b) {
        if (a.lastKey !== b.lastKey)
            return a.lastKey > b.lastKey ? -1 : 1
        if (a.time !== b.time)
            return a.time > b.time ? -1 : 1
        return 0
    }
    function sortByRating(a, b) {
        return b.ratingValue - a.ratingValue
    }
    function sortByTitle(a, b) {
        return String(a.title).localeCompare(String(b.title))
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
            if (p.rating === undefined)
                p.rating = ""
            prepareKeys(p)
            p.isFavorite = i_page_favorite.isFavorite(p.id)
            // New only for a programme still on air whose newest episode the user has not seen.
            p.hasNew = (p.end === undefined || p.end === "") && !i_page_history.watched(p.id, p.lastEpisode)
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
    // The programmes in the order of rank key (dateRank, ratingRank, titleRank) the back end
    // made, or null when the ranks are missing or disagree with the page's own comparison (a
    // sort is then needed).
    function byRank(programs, key, compare) {
        var list = new Array(programs.length)
        for (var i = 0; i < programs.length; ++i) {
            var r = programs[i][key]
            if (r === undefined || r < 0 || r >= programs.length || list[r] !== undefined)
                return null
            list[r] = programs[i]
        }
        // The title order is the collator's, which a script comparison may not match exactly.
        if (key !== "titleRank")
            for (var k = 1; k < list.length; ++k)
                if (compare(list[k - 1], list[k]) > 0)
                    return null
        return list
    }
    function refreshList() {
        var row = i_browse_tab.currentIndex
        // Categories list their programmes newest first, like 업데이트순.
        var key = row === 1 ? "ratingRank" : row === 2 ? "titleRank" : "dateRank"
        var compare = row === 1 ? sortByRating : row === 2 ? sortByTitle : sortByDate
        var list = byRank(m_program, key, compare)
        if (list === null) {
            list = m_program.slice()
            list.sort(compare)
        }
        var rows = []
        var at = {}
        for (var i = 0; i < list.length; ++i) {
            var p = list[i]
            if (!admitted(p, row))
                continue
            p.text = row === 0 ? p.lastKey.substring(2) : p.rating === "" ? "-" : p.rating + "%"
            at[p.id] = rows.length
            rows.push({ id: p.id, title: p.title, text: p.text, hasNew: p.hasNew, isFavorite: p.isFavorite })
        }
        m_row = at
        i_browse_list.model.clear()
        // One append of the whole array: one model reset instead of a signal per row.
        i_browse_list.model.append(rows)
        i_browse_list.currentIndex = 0
        i_browse_list.positionViewAtBeginning()
        i_main_cursor.refocus(i_browse_list)
    }
    function filter(initials) {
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
    // Categories on the left, the rows, and with the initials search its consonants on the
    // right, the clear and delete keys above them.
    function navTable(dy) {
        return { t: [[i_browse_list, "l", 1, 2, -1, -2], [i_browse_tab, "l", 1, 0, -1, -2],
                     [i_browse_initial, "g", 0, 2, 3, -2, function() { i_browse_initial.pick(i_browse_initial.currentIndex) }],
                     [i_browse_clear, "bc", 0, 4, -1, 2], [i_browse_delete, "bc", 3, 4, -1, 2]], s: 0 }
    }
}
