import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import Qt.labs.settings 1.0
import "_control"
import "_page"
import "Translator.js" as T

// The one window: pages behind the tab bar and the player bar, then the overlays. The back end
// reaches items by object name; the window reaches the back end through command(line).
ApplicationWindow {
    id: i_main
    objectName: "_MAIN_"
    width: 100
    height: 100
    minimumWidth: 520
    minimumHeight: 520 * 1440 / 2560
    visible: true
    title: qsTr("ZEBO")
    color: "black"

    // The controls (combo boxes) take the same family as every Text (the application font).
    font.family: "NanumGothic"
    Material.theme: Material.Dark
    Material.accent: m_mc
    Material.foreground: m_mc

    signal command(string line)
    signal removeWait()
    // A programme's banner has landed on disk; the rows showing that programme load it.
    signal bannerLanded(string id)

    property bool m_dt: Qt.platform.os !== "android"
    property bool m_et: false
    property color m_mc: "#ffff8c00"
    property bool m_rm: false
    property bool m_at: false
    property string m_version: ""
    property string m_pathData: ""
    property string m_cacheLocation: ""
    // The data folder (or one in it) that cannot be written, as long as it cannot; else "".
    property string m_dataFolderProblem: ""
    property bool m_cleanScreen: false
    property bool m_fullScreen: false
    property real m_rtUp: width > height ? 1 : width / Math.max(1, height)
    property real m_bannerRatioWidth: 0.65
    property real m_bannerRatioHeight: 0.2
    property int m_previousTab: -1
    property alias m_settings: i_main_settings
    property alias m_cursor: i_main_cursor
    property alias m_tab: i_main_tab

    Settings {
        id: i_main_settings
        property alias x: i_main.x
        property alias y: i_main.y
        property alias width: i_main.width
        property alias height: i_main.height
        property alias fullScreen: i_main.m_fullScreen
        property alias lastPage: i_main_tab.m_currentIndex
        property alias volume: i_main_player.m_volume
        property alias seekDuration: i_main_player.m_seekDuration
        property alias audioLanguage: i_main_player.m_audioLanguage
        property alias subtitleLanguage: i_main_player.m_subtitleLanguage
        property alias skinColor: i_main.m_mc
        property int r_x: 0
        property int r_y: 0
        property int r_w: 0
        property int r_h: 0
        property var lastToolPage
        property var favorite: []
        property int cacheSize: 0
        property int cacheSizeIndex: Qt.platform.os === "android" ? 0 : 3
        property int skinColorIndex: 1
        property int zoomIndex: Qt.platform.os === "android" ? 1 : 0
        property int remoteChannel: 0
        property int remoteChannelIndex: 0
    }

    CView {
        id: i_main_view
        width: parent.width
        y: i_main_tab.m_currentIndex === 0 ? 0 : i_main_tab.y + i_main_tab.height
        height: i_main_tab.m_currentIndex === 0 ? i_main.height : i_main_player.y - y
        m_currentIndex: i_main_tab.m_currentIndex
        PageTV { id: i_page_tv }
        PageProgram { id: i_page_program }
        PageBrowse { id: i_page_browse }
        PageFavorite { id: i_page_favorite }
        PageHistory { id: i_page_history }
        PageTool { id: i_page_tool }
    }

    CTabBar {
        id: i_main_tab
        objectName: "_MAIN_TAB_"
        property bool m_animate: false
        width: parent.width
        height: i_main_player.height
        y: i_main.m_cleanScreen ? -height : 0
        m_currentIndex: 2
        Behavior on y {
            enabled: i_main_tab.m_animate
            NumberAnimation { duration: 500; easing.type: Easing.InOutQuad }
        }
        onYChanged: m_animate = false
        CTabText { text: i_main.m_rm ? "REMOTE" : "TV" }
        CTabText { text: "프로그램" }
        CTabText { text: "찾기" }
        CTabText { text: "즐겨찾기" }
        CTabText { text: "시청기록" }
        CTabText { text: "도구" }
    }

    Player {
        id: i_main_player
        property bool m_animate: false
        width: parent.width
        height: i_main.height * (i_main.m_et ? 0.08 : 0.06) * i_main.m_rtUp
        y: i_main.m_cleanScreen ? i_main.height : i_main.height - height
        Behavior on y {
            enabled: i_main_player.m_animate
            NumberAnimation { duration: 500; easing.type: Easing.InOutQuad }
        }
        onYChanged: m_animate = false
    }

    CFileDialog {
        id: i_main_file_dialog
        anchors.fill: parent
    }
    CBusy {
        id: i_main_busy
        anchors.fill: parent
    }
    CHelp {
        id: i_main_help
        anchors.fill: parent
    }
    // The choices of a setting, opened by Return on it: the arrows pick, Return takes the row
    // picked, Back leaves the setting as it was.
    CChoice {
        id: i_main_choice
        objectName: "_CHOICE_"
        z: 999
        property var m_onChosen: null
        onChosen: if (m_onChosen) m_onChosen(index)
    }
    CCursor {
        id: i_main_cursor
    }
    // Above every overlay, the start-up's included: the history and the settings of this run
    // are not kept while it shows.
    Rectangle {
        id: i_main_data_folder
        objectName: "_DATA_FOLDER_"
        visible: i_main.m_dataFolderProblem !== ""
        readonly property alias text: i_main_data_folder_text.text
        anchors.horizontalCenter: parent.horizontalCenter
        y: i_main_tab.height + 8
        width: Math.min(parent.width - 16, i_main_data_folder_text.implicitWidth + 32)
        height: i_main_data_folder_text.implicitHeight + 16
        radius: 4
        color: "#e0b00020"
        Text {
            id: i_main_data_folder_text
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            color: "white"
            font.pixelSize: 16
            text: T.t("DataFolderReadOnly") + i_main.m_dataFolderProblem
        }
    }

    function showBanner(id) {
        bannerLanded(String(id))
    }
    function showTab(index) {
        i_main_tab.m_currentIndex = index
        if (m_at)
            i_main_cursor.moveY(0)
    }
    // While a prompt or the tour is open, keys go to it alone: nothing behind it reacts.
    readonly property bool m_modal: i_main_help.visible || i_main_file_dialog.visible || i_main_busy.visible
                                    || i_main_player.m_choiceOpen || i_main_choice.visible
    Shortcut { sequences: ["1", "v"]; enabled: !i_main.m_modal; onActivated: i_main.showTab(0) }
    Shortcut { sequences: ["2", "p"]; enabled: !i_main.m_modal; onActivated: i_main.showTab(1) }
    Shortcut { sequences: ["3", "s"]; enabled: !i_main.m_modal; onActivated: i_main.showTab(2) }
    Shortcut { sequences: ["4"]; enabled: !i_main.m_modal; onActivated: i_main.showTab(3) }
    Shortcut { sequences: ["5", "h"]; enabled: !i_main.m_modal; onActivated: i_main.showTab(4) }
    Shortcut { sequences: ["6", "t"]; enabled: !i_main.m_modal; onActivated: i_main.showTab(5) }
    Shortcut { sequence: "Left"; onActivated: i_main.arrow(1) }
    Shortcut { sequence: "Right"; onActivated: i_main.arrow(2) }
    Shortcut { sequence: "Up"; onActivated: i_main.arrow(3) }
    Shortcut { sequence: "Down"; onActivated: i_main.arrow(4) }
    Shortcut { sequence: "PgUp"; onActivated: i_main.pageKey(-1) }
    Shortcut { sequence: "PgDown"; onActivated: i_main.pageKey(1) }
    Shortcut { sequence: "Home"; onActivated: i_main.pageKey(-2) }
    Shortcut { sequence: "End"; onActivated: i_main.pageKey(2) }
    Shortcut {
        sequences: ["Return", "Enter", "\\"]
        onActivated: i_main.ok()
    }
    Shortcut {
        sequence: "Tab"
        enabled: i_main.prompt()
        onActivated: i_main.promptKey(2)
    }
    Shortcut {
        sequence: "Backtab"
        enabled: i_main.prompt()
        onActivated: i_main.promptKey(1)
    }
    Shortcut {
        sequences: ["Back", "Backspace"]
        onActivated: i_main.back()
    }
    Shortcut {
        // Esc leaves full screen first; otherwise it is Back.
        sequence: "Esc"
        onActivated: {
            if (!i_main.m_modal && i_main.m_fullScreen)
                i_main_player.m_b_full.clicked()
            else
                i_main.back()
        }
    }

    // Opens the choices of a setting beside item, the row current picked; onChosen(index) when
    // one is taken.
    function openChoice(item, title, rows, current, onChosen) {
        i_main_choice.m_title = title
        i_main_choice.m_onChosen = onChosen
        i_main_choice.open(rows, current)
        var p = item.mapToItem(null, 0, 0)
        i_main_choice.x = Math.max(4, Math.min(i_main.width - i_main_choice.width - 4, p.x))
        i_main_choice.y = Math.max(4, Math.min(i_main.height - i_main_choice.height - 4, p.y))
    }
    // The open list of choices (a setting's, or the player bar's) takes the arrows, Return and
    // Back; false when none is open.
    function choiceKey(key) {
        if (i_main_player.choiceKey(key))
            return true
        if (!i_main_choice.visible)
            return false
        if (key === "up")
            i_main_choice.move(-1)
        else if (key === "down")
            i_main_choice.move(1)
        else if (key === "enter")
            i_main_choice.choose(i_main_choice.m_focus)
        else
            i_main_choice.close()
        return true
    }

    // The picture of a loaded video takes the arrows (seek and volume) until Return puts the
    // cursor on the player bar.
    function playingPicture() {
        return m_dt && i_main_tab.m_currentIndex === 0 && i_main_player.m_fileName !== ""
               && !(m_at && i_main_cursor.m_y !== 1)
    }
    // d: 1 left, 2 right, 3 up, 4 down. The first arrow only shows the cursor.
    function arrow(d) {
        if (i_main_player.m_choiceOpen || i_main_choice.visible) {
            if (d >= 3)
                choiceKey(d === 3 ? "up" : "down")
        } else if (m_modal) {
            promptKey(d)
        } else if (playingPicture()) {
            if (d === 1)
                i_main_player.m_b_prev.clicked()
            else if (d === 2)
                i_main_player.m_b_next.clicked()
            else
                i_main_player.volumeStep(d === 3 ? 1 : -1)
        } else if (!m_at) {
            i_main_cursor.showOnPage()
        } else if (d === 1) {
            i_main_cursor.left()
        } else if (d === 2) {
            i_main_cursor.right()
        } else {
            i_main_cursor.vertical(d === 3 ? -1 : 1)
        }
    }
    function pageKey(step) {
        if (m_modal) {
            if (prompt())
                i_main_cursor.page(step)
        } else if (!playingPicture()) {
            if (!m_at)
                i_main_cursor.showOnPage()
            i_main_cursor.page(step)
        }
    }
    // Return and Enter: press what the cursor is on; over a playing picture, go to the bar.
    function ok() {
        if (choiceKey("enter") || promptKey("enter") || m_modal)
            return
        if (playingPicture())
            i_main_cursor.showOnBar()
        else if (!m_at)
            i_main_cursor.showOnPage()
        else
            i_main_cursor.enter()
    }

    function back() {
        if (choiceKey("back")) {
            // the list of choices closed
        } else if (i_page_tv.m_nextIn > 0) {
            i_page_tv.cancelNext()
        } else if (!m_modal && i_page_tv.dismissText()) {
            // the notice went
        } else if (i_main_help.visible) {
            i_main_help.visible = false
        } else if (i_main_file_dialog.visible) {
            i_main_file_dialog.visible = false
        } else if (i_main_busy.visible) {
            if (i_main_busy.m_b_cancel.visible)
                i_main_busy.cancel()
        } else if (m_cleanScreen && i_main_tab.m_currentIndex === 0) {
            i_page_tv.clean(false)
        } else if (m_previousTab >= 0) {
            i_main_tab.m_currentIndex = m_previousTab
            m_previousTab = -1
            if (m_at)
                i_main_cursor.moveY(0)
        } else if (m_at && i_main_cursor.m_y === 2 && i_main_tab.m_currentIndex === 0
                   && i_main_player.m_fileName !== "") {
            m_at = false // the picture takes the arrows again
        } else if (m_at && i_main_cursor.back()) {
            // the cursor went up to the tab row
        } else {
            command("busy|setTextA|_Quit?_")
            command("busy|setTextB|")
            command("busy|setImage|power_settings_new.svg")
            command("busy|start|okcancel")
            command("busy|setActionOk|{quit}")
        }
    }

    // An open prompt (the overlay with a button, the folder browser) takes the keys: the arrows
    // and Tab move between its rows and buttons, Return or Enter presses the focused one. False
    // when no prompt is open.
    function prompt() {
        return i_main_file_dialog.visible
               || (i_main_busy.visible && (i_main_busy.m_b_ok.visible || i_main_busy.m_b_cancel.visible))
    }
    // key: 1 left, 2 right, 3 up, 4 down, or "enter".
    function promptKey(key) {
        if (i_main_help.visible) {
            if (key === "enter")
                i_main_help.next()
            return true
        }
        if (!prompt())
            return false
        // The cursor may still point into the page the prompt covers (or was never shown).
        if (!m_at || !i_main_cursor.onOverlay())
            i_main_cursor.overlayChanged()
        if (key === "enter")
            i_main_cursor.enter()
        else
            i_main_cursor.go(key)
        return true
    }

    function toggleFullScreen() {
        if (!m_dt)
            return
        if (visibility === Window.Windowed) {
            i_main_settings.r_x = x
            i_main_settings.r_y = y
            i_main_settings.r_w = width
            i_main_settings.r_h = height
            visibility = Window.FullScreen
            m_fullScreen = true
        } else {
            visibility = Window.Windowed
            m_fullScreen = false
            x = i_main_settings.r_x
            y = i_main_settings.r_y
            width = i_main_settings.r_w
            height = i_main_settings.r_h
            i_page_tv.clean(false)
        }
    }

    // First start (or a stored size below the minimum): three quarters of the desktop, 16:9,
    // centred.
    function placeWindow() {
        if (!m_dt) {
            x = 0
            y = 0
            width = Screen.desktopAvailableWidth
            height = Screen.desktopAvailableHeight
            return
        }
        if (width < minimumWidth - 1 || height < minimumHeight - 1) {
            width = Screen.desktopAvailableWidth * 0.75
            height = width * 9 / 16
            x = (Screen.desktopAvailableWidth - width) / 2
            y = (Screen.desktopAvailableHeight - height) / 2
        }
    }

    Component.onCompleted: {
        placeWindow()
        i_main_player.m_seekDuration = 1000 * 10
        if (m_fullScreen)
            visibility = Window.FullScreen
    }

    onClosing: command("log|seek|" + i_main_player.m_hash + "|" + i_main_player.m_position)
}
