import QtQuick 2.15
import "../_control"
import Zebo.Lists 1.0

// The catalogue by category, genre, rating, recency and Hangul initial consonants.
Rectangle {
    id: i_browse
    objectName: "_PAGE_BROWSE_"
    color: "black"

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
    readonly property bool m_indexShown: i_browse_tab.currentIndex === 2 && i_browse_list.count > 0

    CListBase {
        id: i_browse_list
        // With the consonant panel open the rows move left to leave it room.
        width: i_browse.m_initialsShown ? i_browse.width * 0.52 : i_browse.width * i_main.m_bannerRatioWidth
        x: i_browse.m_initialsShown ? i_browse.width * 0.225 : (i_browse.width - 0.75 * width) / 2
        height: i_browse.height
        model: BrowseList {}
        // Rows just off screen are made ahead, so that scrolling shows them already titled.
        cacheBuffer: height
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
    // In 가나다순, a column of first letters beside the rows: each jumps the list to the first
    // title that begins with it (or the next one that has titles), so a long list is crossed in
    // a step or two by arrows or a click.
    CTabList {
        id: i_browse_index
        objectName: "_BROWSE_INDEX_"
        visible: i_browse.m_indexShown
        x: i_browse.width * 0.925
        width: i_browse.width * 0.06
        height: i_browse.height
        m_tabCount: m_letters.length
        m_fontPixelSize: Math.max(16, i_browse.height / 22)
        readonly property var m_letters: ["ㄱ", "ㄴ", "ㄷ", "ㄹ", "ㅁ", "ㅂ", "ㅅ", "ㅇ", "ㅈ", "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ", "A"]
        model: ListModel {}
        Component.onCompleted: {
            for (var i = 0; i < m_letters.length; ++i)
                model.append({ text: m_letters[i], checked: false })
        }
        // Up and Down on the column jump as they go; a click jumps even to the letter shown.
        property bool m_quiet: false
        onCurrentIndexChanged: if (visible && !m_quiet) i_browse.jumpTo(m_letters[currentIndex])
        onClicked: i_browse.jumpTo(m_letters[currentIndex])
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

    // The catalogue, its orders and its filters live in the list's model: nothing here walks
    // the programmes.
    readonly property var m_rows: i_browse_list.model

    // The catalogue in parts, one per turn of the event loop, so that no frame waits for
    // thousands of rows; showParts() then lists them all. update() takes a whole catalogue at once.
    function addPart(data, first) {
        m_rows.addPart(typeof data === "string" ? data : JSON.stringify(data), first)
    }
    function showParts() {
        m_rows.take(Object.keys(i_page_history.m_watched), i_page_favorite.m_favorite)
        refreshList()
    }
    function update(data) {
        addPart(data, true)
        showParts()
    }
    function refreshList() {
        var row = i_browse_tab.currentIndex
        // Categories list their programmes newest first, like 업데이트순.
        m_rows.list(row === 1 ? 1 : row === 2 ? 2 : 0, row > 2 && row !== 11 ? m_categories[row] : "", row === 11, row === 0)
        i_browse_list.currentIndex = 0
        i_browse_list.positionViewAtBeginning()
        // A new list starts at its top, and so does its letter column, without a jump.
        i_browse_index.m_quiet = true
        i_browse_index.currentIndex = 0
        i_browse_index.m_quiet = false
        i_main_cursor.refocus(i_browse_list)
    }
    function jumpTo(letter) {
        var row = m_rows.rowFrom(letter)
        if (row < 0)
            return
        i_browse_list.currentIndex = row
        i_browse_list.positionViewAtIndex(row, ListView.Beginning)
    }
    function filter(initials) {
        i_browse_chosen.text = initials.join("")
        m_rows.setInitials(initials)
        refreshList()
    }
    function findProgram(id) {
        var p = m_rows.program(id)
        return p.id === undefined ? null : p
    }
    function rowOf(id) {
        return m_rows.rowOf(id)
    }
    function findItem(id) {
        var row = rowOf(id)
        return row >= 0 ? m_rows.get(row) : null
    }
    function setFavorite(id, on) {
        m_rows.setFavorite(id, on)
    }
    function unsetHasNew(id, episode) {
        if (m_rows.watchedNewest(id, String(episode)))
            i_page_favorite.setHasNew(id, false)
    }
    function clickCurrent() {
        if (i_browse_list.currentItem)
            i_browse_list.currentItem.clicked()
    }
    // Categories on the left, the rows, and with the initials search its consonants on the
    // right, the clear and delete keys above them.
    function navTable(dy) {
        // Return on the letter column goes back to the rows, on the title it jumped to.
        return { t: [[i_browse_list, "l", 1, [2, 5], -1, -2], [i_browse_tab, "l", 1, 0, -1, -2],
                     [i_browse_initial, "g", 0, 2, 3, -2, function() { i_browse_initial.pick(i_browse_initial.currentIndex) }],
                     [i_browse_clear, "bc", 0, 4, -1, 2], [i_browse_delete, "bc", 3, 4, -1, 2],
                     [i_browse_index, "l", 0, 5, -1, -2, function() { i_main_cursor.moveX(1) }]], s: 0 }
    }
}
