import QtQuick 2.15
import "../_control"

// The tools tab: the cache, the settings and the help, chosen in a vertical tab list.
Rectangle {
    id: i_tool
    color: "black"

    property alias m_tab: i_tool_tab
    property alias m_page_cache: i_tool_cache
    property alias m_page_setting: i_tool_setting
    property alias m_page_help: i_tool_help

    CRow {
        anchors.fill: parent
        m_ratio: [2, 8]
        CTabList {
            id: i_tool_tab
            m_tabCount: i_main.m_et ? 8 : 10
            m_fontPixelSize: i_tool.height / (i_main.m_et ? 22 : 32)
            model: ListModel {
                ListElement { text: "캐시"; checked: false }
                ListElement { text: "설정"; checked: false }
                ListElement { text: "도움말"; checked: false }
            }
            Component.onCompleted: {
                var last = i_main.m_settings.lastToolPage
                currentIndex = (last === undefined || last === null) ? 0 : Number(last)
            }
            onCurrentIndexChanged: {
                i_main.m_settings.lastToolPage = currentIndex
                // The cursor stays on the tab list while it walks through the pages.
                if (i_main.m_at)
                    i_main_cursor.rebuild()
            }
        }
        CView {
            id: i_tool_view
            m_currentIndex: i_tool_tab.currentIndex
            PageCache { id: i_tool_cache }
            PageSetting { id: i_tool_setting }
            PageHelp { id: i_tool_help }
        }
    }

    // By the tab list's index: its change handler may run before the view has followed it.
    function navTable(dy) {
        var page = [i_tool_cache, i_tool_setting, i_tool_help][i_tool_tab.currentIndex]
        return page && typeof page.navTable === "function" ? page.navTable(dy, i_tool_tab) : { t: [], s: 0 }
    }
}
