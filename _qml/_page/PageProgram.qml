import QtQuick 2.15
import QtQuick.Controls 2.15
import "../_control"
import "../Translator.js" as T

// One programme: banner, facts, synopsis and the episodes, newest first, with the buttons that
// search for an episode or watch it now.
Rectangle {
    id: i_program
    objectName: "_PAGE_PROGRAM_"
    color: "black"

    property string m_id: ""
    property bool m_isFavorite: false
    property var m_program: ({})
    property alias m_l_episode: i_program_episodes
    property alias m_t_synopsis: i_program_synopsis
    property alias m_b_favorite: i_program_favorite
    property alias m_b_show: i_program_show
    property alias m_b_search: i_program_search
    // Sized by the height, but never so large that a fact's label and value stop fitting the
    // narrow column of a 4:3 window.
    property real m_fontSize: Math.min(i_program.height * 0.045, i_program.width * 0.021)
    TextMetrics {
        id: i_program_label
        font.bold: true
        font.pixelSize: Math.max(12, i_program.m_fontSize * i_main.m_rtUp)
        text: "편성채널"
    }

    Item {
        anchors.fill: parent
        visible: i_program.m_id !== ""

        CBanner {
            id: i_program_banner
            width: parent.width
            height: parent.height / 2
        }
        Column {
            id: i_program_facts
            y: parent.height / 2
            width: parent.width * 0.35
            height: parent.height / 2
            Repeater {
                model: ["타이틀", "편성채널", "방영기간", "방영시간", "시청률", "장르"]
                Item {
                    width: i_program_facts.width
                    height: i_program_facts.height / 6
                    Text {
                        id: i_program_fact_label
                        x: parent.width * 0.04
                        width: i_program_label.advanceWidth
                        height: parent.height
                        text: modelData
                        color: i_main.m_mc
                        font.bold: true
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: Math.max(12, i_program.m_fontSize * i_main.m_rtUp)
                    }
                    Text {
                        x: i_program_fact_label.x + i_program_fact_label.width + i_program_label.font.pixelSize * 0.6
                        width: parent.width - x - parent.width * 0.02
                        height: parent.height
                        text: i_program.factText(index)
                        color: "white"
                        font.bold: true
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: Math.max(12, i_program.m_fontSize * i_main.m_rtUp)
                    }
                }
            }
        }
        Rectangle {
            x: parent.width * 0.35
            y: parent.height / 2 + 4
            width: parent.width * 0.3
            height: parent.height / 2 - 8
            color: "black"
            radius: 5
            border.width: 2
            border.color: "#555555"
            Flickable {
                id: i_program_flick
                anchors.fill: parent
                anchors.margins: 8
                clip: true
                contentHeight: i_program_synopsis.paintedHeight
                Text {
                    id: i_program_synopsis
                    width: i_program_flick.width
                    color: "white"
                    wrapMode: Text.WordWrap
                    lineHeight: 1.5
                    font.pixelSize: Math.max(12, 0.95 * i_program.m_fontSize * i_main.m_rtUp)
                }
            }
        }
        CColumn {
            width: parent.width * 0.295
            x: parent.width - 1.072 * width
            y: parent.height / 2
            height: parent.height / 2
            m_ratio: [4, 0.1, i_main.m_et ? 1.2 : 1.05]
            CTabList {
                id: i_program_episodes
                m_tabCount: i_main.m_et ? 4 : 5
                interactive: true
                m_fontPixelSize: i_program.m_fontSize
                model: ListModel {}
                onCurrentIndexChanged: i_program.showSynopsis()
            }
            Item {}
            CRow {
                m_ratio: [1, 1, 1]
                CButtonV {
                    id: i_program_favorite
                    objectName: "_PROGRAM_FAVORITE_"
                    m_source: i_program.m_isFavorite ? "qrc:/_img/favorite.svg" : "qrc:/_img/favorite_border.svg"
                    m_text: "즐겨찾기"
                    onClickFinished: i_page_favorite.toggle(i_program.m_id)
                }
                CButtonV {
                    id: i_program_search
                    objectName: "_PROGRAM_SEARCH_"
                    m_source: "qrc:/_img/search.svg"
                    m_text: "검색"
                    onClickFinished: i_program.searchCurrent("0")
                }
                CButtonV {
                    id: i_program_show
                    objectName: "_PROGRAM_SHOW_"
                    m_source: "qrc:/_img/visibility.svg"
                    m_text: "바로보기"
                    onClickFinished: i_program.searchCurrent("1")
                }
            }
        }
    }

    readonly property var m_dayKeys: ["SU", "MO", "TU", "WE", "TH", "FR", "SA"]

    function factText(i) {
        var p = m_program
        switch (i) {
        case 0: return p.title || ""
        case 1: return p.channel || ""
        case 2: return period(p)
        case 3: return days(p.day) + " " + timeText(p.time)
        case 4: return p.rating === undefined || p.rating === "" ? "-" : p.rating + "%"
        case 5: return p.genre || ""
        }
        return ""
    }
    function days(day) {
        if (Array.isArray(day) && day.length === 2)
            return day[0] + "~" + day[1]
        return day === undefined ? "" : String(day)
    }
    // Korean morning/afternoon: 13..23 become " 오후 " + (hour - 12); 12 is " 오후 12"; hours of
    // 24 and above (after midnight in broadcast schedules) are shown as the next morning.
    function timeText(time) {
        if (time === undefined || time === "")
            return ""
        var parts = String(time).split(":")
        var hour = Number(parts[0])
        if (hour >= 24) {
            var h = hour - 24
            parts[0] = " 오전 " + (h < 10 ? "0" + h : "" + h)
        } else if (hour >= 13) {
            parts[0] = " 오후 " + (hour - 12)
        } else if (hour === 12) {
            parts[0] = " 오후 12"
        } else {
            parts[0] = " 오전 " + parts[0]
        }
        return parts.join(":")
    }
    function period(p) {
        var begin = p.begin ? String(p.begin).substring(2) : ""
        var end = p.end ? String(p.end).substring(2) : ""
        return begin + "~" + end
    }
    function weekday(key) {
        var d = new Date(Number(key.substring(0, 4)), Number(key.substring(5, 7)) - 1, Number(key.substring(8, 10)))
        return m_dayKeys[d.getDay()]
    }
    function rows(p) {
        var out = []
        var keys = p.episode ? Object.keys(p.episode) : []
        for (var i = keys.length - 1; i >= 0; --i) {
            var key = keys[i]
            var episodes = String(p.episode[key]).split("|")
            var synopses = p.synopsis && p.synopsis[key] !== undefined ? String(p.synopsis[key]).split("|") : []
            for (var k = episodes.length - 1; k >= 0; --k) {
                out.push({ date: key, episode: episodes[k],
                           text: key.substring(5, 7) + "." + key.substring(8, 10) + " " + T.t(weekday(key))
                                 + " / " + episodes[k] + T.t("E"),
                           checked: i_page_history.watched(p.id, episodes[k]),
                           synopsis: synopses.length > k ? synopses[k] : "" })
            }
        }
        return out
    }
    function update(json, episode) {
        var p = (typeof json === "string") ? JSON.parse(json) : json
        m_program = p
        i_program_banner.m_id = p.id || ""
        i_program_banner.m_text = p.title || ""
        m_id = p.id || ""
        i_program_episodes.model.clear()
        i_program_synopsis.text = ""
        var list = rows(p)
        var current = 0
        for (var i = 0; i < list.length; ++i) {
            i_program_episodes.model.append(list[i])
            if (list[i].episode === String(episode))
                current = i
        }
        i_program_episodes.positionViewAtBeginning()
        i_program_episodes.currentIndex = current
        showSynopsis()
        m_isFavorite = i_page_favorite.isFavorite(m_id)
        i_main_cursor.refocus(i_program_episodes)
    }
    function showSynopsis() {
        var i = i_program_episodes.currentIndex
        i_program_synopsis.text = (i >= 0 && i < i_program_episodes.model.count)
                                  ? i_program_episodes.model.get(i).synopsis : ""
    }
    function updateEpisode(episode) {
        for (var i = 0; i < i_program_episodes.model.count; ++i) {
            if (i_program_episodes.model.get(i).episode === String(episode)) {
                i_program_episodes.model.setProperty(i, "checked", true)
                return
            }
        }
    }
    function searchCurrent(auto) {
        var i = i_program_episodes.currentIndex
        if (m_id === "" || i < 0 || i >= i_program_episodes.model.count)
            return
        var row = i_program_episodes.model.get(i)
        i_main.command("search|start|" + m_id + "|" + row.episode + "|" + row.date + "|" + auto)
    }
    function pressSearch() {
        i_program_search.clickFinished()
    }
    // The episodes first; Return on one watches it (바로보기), the buttons lie below them.
    function navTable(dy) {
        // Left to right: the episodes, 즐겨찾기, 검색, 바로보기; Right from the episodes goes to
        // 바로보기, what Return there does. The arrows stop at either end: a wrap from 바로보기
        // onto 즐겨찾기 lands on the button furthest from the one pressed.
        return { t: [[i_program_show, "bf", 1, 0, 3, -2], [i_program_search, "bf", 2, 0, 3, -2],
                     [i_program_favorite, "bf", 3, 1, 3, -2],
                     [i_program_episodes, "l", 3, 0, -1, 0, function() { i_program.searchCurrent("1") }]],
                 s: dy < 0 ? 0 : 3 }
    }
}
