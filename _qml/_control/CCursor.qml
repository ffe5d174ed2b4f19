import QtQuick 2.15

// The focus cursor: a white frame laid onto the focused control, moved by keys or a remote.
// Row 0 is the tab bar, row 1 the page (or an open overlay), row 2 the player bar. A row's
// navigation table holds entries [target, kind, left, right, up, down]; neighbours index the
// same table, -1 leaves for the previous row and -2 for the next.
Rectangle {
    id: i_cursor
    color: "transparent"
    border.color: "white"
    border.width: 1
    visible: i_main.m_at
    anchors.fill: parent
    z: 1000

    property int m_y: 1
    property int m_x: 0
    property var m_ts: []
    property bool m_onItem: false // kind "t": the cursor is on the current item, not the list
    property var m_builtFor: null // the overlay whose table m_ts holds, null for a page's

    SequentialAnimation on opacity {
        running: i_cursor.visible
        loops: Animation.Infinite
        NumberAnimation { to: 0.3; duration: 500 }
        NumberAnimation { to: 1; duration: 500 }
    }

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
        if (i_main_busy.visible)
            return { t: [[i_main_busy.m_list, "t", 1, 2, 2, 1], [i_main_busy.m_b_ok, "bf", 2, 2, 0, 0],
                         [i_main_busy.m_b_cancel, "bf", 1, 1, 0, 0]], s: 2 }
        if (i_main_file_dialog.visible)
            return { t: [[i_main_file_dialog.m_list, "l", 3, 1, 0, 0],
                         [i_main_file_dialog.m_b_ok, "bf", 0, 3, 2, 2],
                         [i_main_file_dialog.m_b_cancel, "bf", 4, 4, 1, 1],
                         [i_main_file_dialog.m_b_up, "bf", 1, 0, 4, 4],
                         [i_main_file_dialog.m_b_drive, "bf", 2, 2, 3, 3]], s: 0 }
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

    function moveY(dy) {
        i_page_tv.clean(false)
        m_y += dy
        if (m_y > 2)
            m_y = 0
        if (m_y < 0)
            m_y = 2
        var nav = build(dy)
        m_ts = nav.t
        m_x = nav.s
        m_onItem = false
        moveX(0)
        // An empty TV page (no message, no upgrade) is skipped in the direction of travel.
        if (m_y === 1 && !overlay() && i_main_tab.m_currentIndex === 0) {
            var e = entry()
            if (!e || !e[0] || !e[0].visible)
                moveY(dy === 0 ? 1 : dy)
        }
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
        if (d > 0 && entry())
            m_x = entry()[d + 1]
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
            m_onItem = false
            if (e[1] === "l" && e[0].count > 0 && e[0].currentItem)
                focusOn(e[0].currentItem)
            else
                focusOn(e[0])
        } else if (m_x === -1) {
            moveY(-1)
        } else if (m_x === -2) {
            moveY(1)
        }
    }
    function left() {
        i_main.m_at = true
        if (i_main.m_cleanScreen && !overlay())
            i_main_player.m_b_prev.clicked()
        else
            moveX(1)
    }
    function right() {
        i_main.m_at = true
        if (i_main.m_cleanScreen && !overlay())
            i_main_player.m_b_next.clicked()
        else
            moveX(2)
    }
    // Up and down share one body: step -1 (up) or +1 (down).
    function vertical(step) {
        i_main.m_at = true
        if (i_main.m_cleanScreen) {
            var v = i_main_player.m_s_volume
            v.m_value = Math.max(0, Math.min(1, v.m_value - step * 0.01))
            return
        }
        var e = entry()
        if (tabRow() || !e) {
            moveY(step)
            return
        }
        var target = e[0]
        var neighbour = step < 0 ? 3 : 4
        if (e[1] === "l" || (e[1] === "t" && m_onItem)) {
            if (target.count === 0) {
                moveX(neighbour)
                return
            }
            var edge = step < 0 ? 0 : target.count - 1
            if (!overlay() && e[1] === "l" && target.currentIndex === edge) {
                moveX(neighbour)
                return
            }
            target.currentIndex = Math.max(0, Math.min(target.count - 1, target.currentIndex + step))
            focusOn(target.currentItem)
            return
        }
        if (e[1] === "s") {
            target.m_value = Math.max(0, Math.min(1, target.m_value - step * 0.01))
            if (typeof target.m_pressedChanged === "function")
                target.m_pressedChanged()
            return
        }
        if (m_y === 1 || overlay())
            moveX(neighbour)
        else
            moveY(step)
    }
    function up() { vertical(-1) }
    function down() { vertical(1) }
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
        if (tabRow())
            return
        var e = entry()
        if (!e || !e[0])
            return
        var target = e[0]
        switch (e[1]) {
        case "bf": target.clickFinished(); break
        case "bc": target.clicked(); break
        case "c": target.currentIndex = target.count > 0 ? (target.currentIndex + 1) % target.count : 0; break
        case "l":
            if (parent !== target && typeof parent.clicked === "function")
                parent.clicked()
            break
        case "t":
            if (m_onItem || !target.currentItem) {
                m_onItem = false
                focusOn(target)
            } else {
                m_onItem = true
                focusOn(target.currentItem)
            }
            break
        }
    }
    function back() {
        if (m_y === 1) {
            m_y = 0
            m_ts = []
            m_x = i_main_tab.m_currentIndex
            focusOn(i_main_tab.m_currentItem)
            return true
        }
        return false
    }
    function moveTo(v) {
        if (v === -1)
            moveY(-1)
        else if (v === -2)
            moveY(1)
        else if (v >= 0 && v < m_ts.length) {
            focusOn(m_ts[v][0])
            m_x = v
        }
    }
}
