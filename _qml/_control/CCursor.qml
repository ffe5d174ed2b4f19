import QtQuick 2.15

// The focus cursor: a frame laid onto the focused control, moved by keys or a remote.
// Row 0 is the tab bar, row 1 the page (or an open overlay), row 2 the player bar. A row's
// navigation table holds entries [target, kind, left, right, up, down, press]; neighbours index
// the same table (or list indices, of which the first shown counts), -1 leaves for the previous
// row and -2 for the next. Kinds: "l" a list (up and down move its current row first), "g" a
// grid (all four arrows move within it first), "s" a slider, "c" a combo box, "bf"/"bc" a
// button pressed by clickFinished/clicked. The optional press function replaces what Return
// does on a list or grid; on a combo box the seventh field is the heading of its choices.
Item {
    id: i_cursor
    visible: i_main.m_at
    anchors.fill: parent
    z: 1000

    // Drawn inside the focused control, since lists clip their rows: a dark edge, a white band
    // and a dark inner line, so that it stands out on white text, on orange banners and on black
    // alike. Steady: an animated frame would keep the window drawing while nothing happens.
    readonly property real m_band: Math.max(3, Math.round(i_main.height / 270))
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 2
        border.color: "#000000"
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        color: "transparent"
        border.width: i_cursor.m_band
        border.color: "white"
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2 + i_cursor.m_band
        color: "transparent"
        border.width: 1
        border.color: "#000000"
    }

    property int m_y: 1
    property int m_x: 0
    // The page's control the cursor left for the player bar: where Up from the bar returns.
    property var m_left: null
    property var m_ts: []
    property var m_builtFor: null // the overlay whose table m_ts holds, null for a page's
    // Shown because a prompt opened without it: hidden again when the prompt closes.
    property bool m_forPrompt: false
    readonly property int m_gridColumns: 4

    function focusOn(item) {
        if (item)
            parent = item
    }
    function overlay() {
        return i_main_busy.visible || i_main_file_dialog.visible
    }
    function onOverlay() {
        return m_builtFor !== null && m_builtFor.visible
    }
    function build(dy) {
        m_builtFor = i_main_busy.visible ? i_main_busy : i_main_file_dialog.visible ? i_main_file_dialog : null
        if (i_main_busy.visible) {
            var list = i_main_busy.m_list
            // A result list starts on its highlighted row, so that Return plays it; any other
            // prompt on its cancel button, except the retry at start-up, which harms nothing.
            var start = i_main_busy.m_showList ? 0 : i_main_busy.m_mode === "retry" ? 1 : 2
            return { t: [[list, "l", 1, 2, 0, 1, function() { i_main_busy.pressResult() }],
                         [i_main_busy.m_b_ok, "bf", 2, 2, 0, 0],
                         [i_main_busy.m_b_cancel, "bf", 1, 1, 0, 0]], s: start }
        }
        if (i_main_file_dialog.visible)
            return { t: [[i_main_file_dialog.m_list, "l", 3, 1, 0, 0],
                         [i_main_file_dialog.m_b_ok, "bf", 0, 1, 2, 2],
                         [i_main_file_dialog.m_b_cancel, "bf", 0, 2, 1, 1],
                         [i_main_file_dialog.m_b_up, "bf", 3, 0, 4, 4],
                         [i_main_file_dialog.m_b_drive, "bf", 4, 0, 3, 3]], s: 0 }
        if (m_y === 0)
            return { t: [], s: i_main_tab.m_currentIndex }
        if (m_y === 2)
            return i_main_player.navTable(dy)
        var page = i_main_view.m_currentItem
        if (page && typeof page.navTable === "function")
            return page.navTable(dy)
        return { t: [], s: 0 }
    }
    function entry() {
        return (m_x >= 0 && m_x < m_ts.length) ? m_ts[m_x] : undefined
    }
    function tabRow() {
        return m_y === 0 && !overlay()
    }
    function isContainer(e) {
        return e[1] === "l" || e[1] === "g"
    }
    function focusEntry(e) {
        var target = e[0]
        if (isContainer(e) && target.count > 0 && target.currentItem) {
            target.positionViewAtIndex(target.currentIndex, ListView.Contain)
            focusOn(target.currentItem)
        } else {
            focusOn(target)
        }
    }

    // The page's table again, from its start (the page, the overlay or the row changed).
    function moveY(dy) {
        var y = m_y + dy
        if (y < 0 || y > 2)
            return
        i_page_tv.clean(false)
        // Up from the player bar comes back to the control the cursor came down from, not
        // to the page's first.
        var back = y === 1 && dy < 0 ? m_left : null
        if (y === 1)
            m_left = null
        m_y = y
        var nav = build(dy)
        m_ts = nav.t
        m_x = nav.s
        for (var k = 0; back && k < m_ts.length; ++k) {
            if (m_ts[k][0] === back && back.visible) {
                m_x = k
                break
            }
        }
        moveX(0)
        // An empty TV page (no message, no upgrade) is skipped in the direction of travel.
        if (m_y === 1 && !overlay() && i_main_tab.m_currentIndex === 0) {
            var e = entry()
            if (e && e[0] && e[0].visible)
                return
            // Arriving on a loaded video (a tab key, Back to it): the picture takes the arrows.
            if (dy === 0 && i_main.m_dt && i_main_player.m_fileName !== "")
                i_main.m_at = false
            else
                moveY(dy === 0 ? 1 : dy)
        }
    }
    // The table again, staying on the same control when the new table has it (a sub-page
    // switched under the cursor, a list refilled).
    function rebuild() {
        var e = entry()
        var target = e ? e[0] : null
        var nav = build(0)
        m_ts = nav.t
        for (var k = 0; target && k < m_ts.length; ++k) {
            if (m_ts[k][0] === target && target.visible) {
                m_x = k
                focusEntry(m_ts[k])
                return
            }
        }
        m_x = nav.s
        moveX(0)
    }
    // A list or grid whose rows were made again: the frame goes onto its current row.
    function refocus(target) {
        var e = entry()
        if (i_main.m_at && e && e[0] === target)
            focusEntry(e)
    }
    function moveX(d) {
        if (tabRow()) {
            var n = i_main_tab.m_tabCount
            var i = i_main_tab.m_currentIndex
            if (d === 1)
                i = (i - 1 + n) % n
            else if (d === 2)
                i = (i + 1) % n
            i_main_tab.m_currentIndex = i
            m_x = i
            focusOn(i_main_tab.m_currentItem)
            return
        }
        if (m_ts.length === 0) {
            focusOn(m_y === 2 ? i_main_player : i_main_view.m_currentItem)
            return
        }
        if (d > 0 && entry()) {
            var next = entry()[d + 1]
            // Several neighbours that are never shown together (the consonants of the initials
            // search, the letter column of 가나다순): the one shown.
            if (Array.isArray(next)) {
                var shown = next.filter(function(k) { return m_ts[k] && m_ts[k][0] && m_ts[k][0].visible })
                next = shown.length > 0 ? shown[0] : m_x
            }
            // Nothing shown in that direction (the list of a yes/no question, the consonants
            // of another category): the cursor stays.
            if (next >= 0 && next < m_ts.length && !(m_ts[next][0] && m_ts[next][0].visible))
                next = m_x
            if (next === -2 && m_y === 1 && !overlay())
                m_left = entry()[0]
            m_x = next
        }
        if (m_x >= 0) {
            var e = entry()
            if (!e || !e[0] || !e[0].visible) {
                for (var k = 0; k < m_ts.length; ++k) {
                    if (m_ts[k][0] && m_ts[k][0].visible) {
                        m_x = k
                        break
                    }
                }
                e = entry()
            }
            if (!e || !e[0])
                return
            focusEntry(e)
        } else if (m_x === -1) {
            moveY(-1)
        } else if (m_x === -2) {
            moveY(1)
        }
    }
    // One arrow: d is 1 left, 2 right, 3 up, 4 down. Within a list or grid it moves the current
    // row first; past its edge, and everywhere else, to the neighbour in that direction.
    function go(d) {
        i_main.m_at = true
        if (tabRow()) {
            if (d <= 2)
                moveX(d)
            else if (d === 4)
                moveY(1)
            return
        }
        var e = entry()
        if (!e || !e[0]) {
            if (d >= 3)
                moveY(d === 3 ? -1 : 1)
            return
        }
        var target = e[0]
        if (e[1] === "s" && d >= 3) {
            target.m_value = Math.max(0, Math.min(1, target.m_value + (d === 3 ? 0.01 : -0.01)))
            if (typeof target.m_pressedChanged === "function")
                target.m_pressedChanged()
            return
        }
        if ((e[1] === "l" && d >= 3) || e[1] === "g") {
            var columns = e[1] === "g" ? m_gridColumns : 1
            var step = d === 1 ? -1 : d === 2 ? 1 : d === 3 ? -columns : columns
            if (e[1] === "l")
                step *= heldStep(target, d)
            var from = target.currentIndex
            var to = from + step
            if (Math.abs(step) > columns && from > 0 && from < target.count - 1)
                to = Math.max(0, Math.min(target.count - 1, to))
            var inside = target.count > 0 && to >= 0 && to < target.count
            if (d <= 2 && Math.floor(to / columns) !== Math.floor(from / columns))
                inside = false
            if (inside) {
                target.currentIndex = to
                focusEntry(e)
                return
            }
        }
        moveX(d)
    }
    // A held arrow repeats about 25 times a second, a row each: on a long list the steps grow
    // the longer it is held (3 rows after a second, 10 after three), and the first press after a
    // pause is one row again. The landing row is clamped to the list, not skipped past.
    property var m_heldList: null
    property int m_heldDirection: 0
    property int m_heldCount: 0
    property double m_heldAt: 0
    function heldStep(list, d) {
        var now = Date.now()
        if (list === m_heldList && d === m_heldDirection && now - m_heldAt < 150)
            ++m_heldCount
        else
            m_heldCount = 0
        m_heldList = list
        m_heldDirection = d
        m_heldAt = now
        return m_heldCount >= 75 ? 10 : m_heldCount >= 25 ? 3 : 1
    }

    // Page Up/Down (step -1/+1) and Home/End (-2/+2) on the focused list.
    function page(step) {
        i_main.m_at = true
        var e = entry()
        if (tabRow() || !e || !isContainer(e) || e[0].count === 0)
            return
        var list = e[0]
        var row = list.currentItem && list.currentItem.height > 0 ? list.currentItem.height : list.height
        var rows = Math.max(1, Math.floor(list.height / row))
        if (e[1] === "g")
            rows = Math.max(1, Math.floor(list.height / list.cellHeight)) * m_gridColumns
        var to = step === -2 ? 0 : step === 2 ? list.count - 1 : list.currentIndex + step * rows
        list.currentIndex = Math.max(0, Math.min(list.count - 1, to))
        focusEntry(e)
    }
    function left() {
        if (i_main.m_cleanScreen && !overlay())
            i_main_player.m_b_prev.clicked()
        else
            go(1)
    }
    function right() {
        if (i_main.m_cleanScreen && !overlay())
            i_main_player.m_b_next.clicked()
        else
            go(2)
    }
    function vertical(step) {
        if (i_main.m_cleanScreen && !overlay()) {
            i_main_player.volumeStep(-step)
            return
        }
        go(step < 0 ? 3 : 4)
    }
    function up() { vertical(-1) }
    function down() { vertical(1) }
    // The cursor shown afresh: on the page's first control.
    function showOnPage() {
        i_main.m_at = true
        m_y = 1
        moveY(0)
    }
    // The player bar, on its play button.
    function showOnBar() {
        i_main.m_at = true
        m_y = 2
        moveY(0)
    }
    function enter() {
        i_main.m_at = true
        if (i_main.m_cleanScreen && !overlay()) {
            i_main_player.m_b_play.clicked()
            return
        }
        if (i_main_help.visible) {
            i_main_help.next()
            return
        }
        if (tabRow()) {
            moveY(1)
            return
        }
        var e = entry()
        if (!e || !e[0])
            return
        var target = e[0]
        switch (e[1]) {
        case "bf": target.clickFinished(); break
        case "bc": target.clicked(); break
        case "c":
            // The choices first: a press that changed the value at once would change it on
            // the way to the one wanted.
            var rows = []
            for (var i = 0; i < target.count; ++i)
                rows.push(target.textAt(i))
            i_main.openChoice(target, typeof e[6] === "string" ? e[6] : "", rows, target.currentIndex,
                              function(index) {
                                  if (index !== target.currentIndex) {
                                      target.currentIndex = index
                                      target.activated(index)
                                  }
                              })
            break
        case "l":
        case "g":
            if (typeof e[6] === "function")
                e[6]()
            else if (parent !== target && typeof parent.clicked === "function")
                parent.clicked()
            break
        }
    }
    // Back from the page or the player bar to the tab row; false when already there.
    function back() {
        if (m_y === 1 || m_y === 2) {
            m_y = 0
            m_ts = []
            m_x = i_main_tab.m_currentIndex
            focusOn(i_main_tab.m_currentItem)
            return true
        }
        return false
    }
    // A prompt opened, changed or closed: its table, or the page's again. A prompt with a
    // button shows the cursor at once; one it was shown for hides it again when it closes.
    function overlayChanged() {
        if (i_main.prompt() && !i_main.m_at) {
            m_forPrompt = true
            i_main.m_at = true
        }
        if (!overlay() && m_forPrompt) {
            m_forPrompt = false
            i_main.m_at = false
            return
        }
        if (i_main.m_at)
            moveY(0)
    }
    function moveTo(v) {
        if (v === -1)
            moveY(-1)
        else if (v === -2)
            moveY(1)
        else if (v >= 0 && v < m_ts.length) {
            focusEntry(m_ts[v])
            m_x = v
        }
    }
}
