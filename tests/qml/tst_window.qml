import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15

// Window rules of the real main document: geometry, tabs, Back, folder browser, cursor.
TestCase {
    name: "MainWindow"
    when: windowShown

    property var win
    property var busy

    SignalSpy { id: commands; signalName: "command" }

    function initTestCase() {
        // The profile is empty: no stored geometry.
        var component = Qt.createComponent("qrc:/_qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        win = component.createObject(null)
        busy = findChild(win, "_BUSY_")
        commands.target = win
    }
    function cleanupTestCase() { win.destroy() }
    function init() {
        busy.stop()
        win.m_at = false
        win.m_previousTab = -1
        win.m_cleanScreen = false
        win.m_tab.m_currentIndex = 2
        commands.clear()
    }
    function lines() {
        return commands.signalArguments.map(function(a) { return a[0] })
    }

    function test_firstStartGeometry() {
        var w = Screen.desktopAvailableWidth * 0.75
        fuzzyCompare(win.width, w, 1)
        fuzzyCompare(win.height, w * 9 / 16, 1)
        fuzzyCompare(win.x, (Screen.desktopAvailableWidth - w) / 2, 1)
        compare(win.m_tab.m_currentIndex, 2)
        compare(win.m_tab.m_tabCount, 6)
        compare(findChild(win, "_PLAYER_").m_seekDuration, 10000)
    }

    function test_backInWaitModeDoesNothing() {
        busy.start("wait")
        win.back()
        verify(busy.visible)
        compare(commands.count, 0)
    }
    function test_backAsksToQuit() {
        win.back()
        compare(lines(), ["busy|setTextA|_Quit?_", "busy|setTextB|",
                          "busy|setImage|power_settings_new.svg", "busy|start|okcancel",
                          "busy|setActionOk|{quit}"])
    }
    function test_backLeavesCleanScreenOnTv() {
        win.m_tab.m_currentIndex = 0
        win.m_cleanScreen = true
        win.back()
        verify(!win.m_cleanScreen)
        compare(lines(), ["cursor|show"])
    }
    function test_tabClickRemembersPreviousTab() {
        var bar = win.m_tab
        mouseClick(bar, bar.width / 6 * 3.5, bar.height / 2)
        compare(bar.m_currentIndex, 3)
        compare(win.m_previousTab, 2)
        win.back()
        compare(bar.m_currentIndex, 2)
        compare(win.m_previousTab, -1)
        win.back()
        compare(lines()[0], "busy|setTextA|_Quit?_")
    }
    function test_numberKeysSwitchTabs() {
        win.requestActivate()
        tryVerify(function() { return win.active })
        keyClick(Qt.Key_4)
        compare(win.m_tab.m_currentIndex, 3)
        keyClick(Qt.Key_T)
        compare(win.m_tab.m_currentIndex, 5)
        compare(win.m_previousTab, -1)
        // The page view follows the tab bar.
        verify(findChild(win, "_PAGE_CACHE_").visible)
    }
    function test_tabRowWraps() {
        var cursor = win.m_cursor
        cursor.m_y = 0
        win.m_tab.m_currentIndex = 5
        cursor.right()
        compare(win.m_tab.m_currentIndex, 0)
        cursor.left()
        compare(win.m_tab.m_currentIndex, 5)
        verify(win.m_at)
        win.m_at = false
    }
    function test_upFolder_data() {
        return [
            { tag: "/x", path: "/x", up: "/" },
            { tag: "/", path: "/", up: "/" },
            { tag: "/a/b/", path: "/a/b/", up: "/a" }
        ]
    }
    function test_upFolder(data) {
        var dialog = findChild(win, "_FILE_DIALOG_")
        dialog.setPath(data.path, "1")
        dialog.m_b_up.clickFinished()
        compare(lines(), ["update|fileDialog|" + data.up])
    }
    function test_chooseFolder() {
        var dialog = findChild(win, "_FILE_DIALOG_")
        dialog.visible = true
        dialog.m_actionOk = "{setPathVideo}"
        dialog.setPath("/ro", "0")
        dialog.m_b_ok.clickFinished()
        compare(lines(), ["busy|setTextA|_NotWritable_", "busy|setTextB|",
                          "busy|setImage|cancel.svg", "busy|start|message"])
        commands.clear()
        dialog.setPath("/rw", "1")
        dialog.m_b_ok.clickFinished()
        compare(lines(), ["set|cache|location|/rw"])
        verify(!dialog.visible)
    }
    // Moving the cache leaves the downloaded episodes where they were: the user is told where.
    function test_chooseFolderTellsWhereOldFilesStay() {
        var dialog = findChild(win, "_FILE_DIALOG_")
        var cache = findChild(win, "_PAGE_CACHE_")
        cache.update(JSON.stringify([{ filePath: "/old/ZEBO/h/a.mp4", fileName: "a.mp4", hash: "h", size: 3 }]))
        win.m_cacheLocation = "/old"
        dialog.visible = true
        dialog.m_actionOk = "{setPathVideo}"
        dialog.setPath("/new", "1")
        dialog.m_b_ok.clickFinished()
        compare(lines(), ["set|cache|location|/new", "busy|setTextA|_OldCacheKept_", "busy|setTextB|/old/ZEBO",
                          "busy|setImage|folder.svg", "busy|start|message"])
        cache.update("[]")
        win.m_cacheLocation = ""
    }
    function test_fullScreenTwiceRestoresGeometry() {
        var before = [win.x, win.y, win.width, win.height]
        win.toggleFullScreen()
        verify(win.m_fullScreen)
        win.toggleFullScreen()
        verify(!win.m_fullScreen)
        compare([win.x, win.y, win.width, win.height], before)
    }
    // F and F11 toggle full screen, Esc only leaves it, Return never touches it, and F is no
    // longer a way to the favourites tab.
    function test_fullScreenKeys_data() {
        return [
            { tag: "F", keys: [Qt.Key_F], full: true },
            { tag: "F11", keys: [Qt.Key_F11], full: true },
            { tag: "F F", keys: [Qt.Key_F, Qt.Key_F], full: false },
            { tag: "F Esc", keys: [Qt.Key_F, Qt.Key_Escape], full: false },
            { tag: "Esc", keys: [Qt.Key_Escape], full: false },
            { tag: "Return", keys: [Qt.Key_Return], full: false },
            { tag: "F Return", keys: [Qt.Key_F, Qt.Key_Return], full: true }
        ]
    }
    function test_fullScreenKeys(data) {
        win.requestActivate()
        tryVerify(function() { return win.active })
        verify(!win.m_fullScreen)
        var tab = win.m_tab.m_currentIndex
        for (var i = 0; i < data.keys.length; ++i)
            keyClick(data.keys[i])
        compare(win.m_fullScreen, data.full)
        compare(win.m_tab.m_currentIndex, tab)
        if (win.m_fullScreen)
            win.toggleFullScreen()
    }
    function test_doubleClickOnThePictureTogglesFullScreen() {
        win.showTab(0)
        var tv = findChild(win, "_PAGE_TV_")
        verify(!win.m_fullScreen)
        mouseDoubleClickSequence(tv, tv.width / 2, tv.height / 2)
        tryVerify(function() { return win.m_fullScreen })
        mouseDoubleClickSequence(tv, tv.width / 2, tv.height / 2)
        tryVerify(function() { return !win.m_fullScreen })
    }
    // The quit prompt opens with the cursor on its cancel button: Right moves to the OK button
    // and Return presses it; Return never toggles full screen while a prompt is open.
    function test_promptKeys_data() {
        return [
            { tag: "Right Return quits", keys: [Qt.Key_Right, Qt.Key_Return], quits: true },
            { tag: "Tab Enter quits", keys: [Qt.Key_Tab, Qt.Key_Enter], quits: true },
            { tag: "Right Left Return cancels", keys: [Qt.Key_Right, Qt.Key_Left, Qt.Key_Return], quits: false },
            { tag: "Return cancels", keys: [Qt.Key_Return], quits: false },
            { tag: "Esc cancels", keys: [Qt.Key_Right, Qt.Key_Escape], quits: false }
        ]
    }
    function test_promptKeys(data) {
        win.requestActivate()
        tryVerify(function() { return win.active })
        win.m_at = false
        var fullScreen = win.m_fullScreen
        win.back()
        busy.setTextA("_Quit?_")
        busy.setActionOk("{quit}")
        busy.start("okcancel")
        for (var i = 0; i < data.keys.length; ++i)
            keyClick(data.keys[i])
        compare(win.m_fullScreen, fullScreen)
        if (data.quits) {
            tryVerify(function() { return lines().indexOf("quit") >= 0 })
            compare(busy.m_textA, "ZEBO를 종료합니다")
        } else {
            verify(!busy.visible)
            verify(lines().indexOf("quit") < 0)
        }
        win.m_at = false
    }

    // Over a loaded video the arrows seek and set the volume; Return puts the cursor on the
    // player bar, where the arrows move between its controls, and Back hands them back.
    function test_keysOverVideo_data() {
        return [
            { tag: "Up", keys: [Qt.Key_Up], volume: 0.55, on: "" },
            { tag: "Down", keys: [Qt.Key_Down], volume: 0.45, on: "" },
            { tag: "Return", keys: [Qt.Key_Return], volume: 0.5, on: "_PLAY_" },
            { tag: "Return Right", keys: [Qt.Key_Return, Qt.Key_Right], volume: 0.5, on: "_FORWARD_" },
            { tag: "Return Left Left", keys: [Qt.Key_Return, Qt.Key_Left, Qt.Key_Left], volume: 0.5, on: "_PROGRAM_" },
            { tag: "Return Backspace Up", keys: [Qt.Key_Return, Qt.Key_Backspace, Qt.Key_Up], volume: 0.55, on: "" }
        ]
    }
    function test_keysOverVideo(data) {
        win.requestActivate()
        tryVerify(function() { return win.active })
        var player = findChild(win, "_PLAYER_")
        var volume = findChild(win, "_VOLUME_")
        win.showTab(0)
        player.m_fileName = "/nowhere.mp4"
        volume.m_value = 0.5
        for (var i = 0; i < data.keys.length; ++i)
            keyClick(data.keys[i])
        fuzzyCompare(volume.m_value, data.volume, 0.001)
        compare(win.m_at, data.on !== "")
        if (data.on !== "")
            compare(win.m_cursor.parent.objectName, data.on)
        compare(win.m_tab.m_currentIndex, 0)
        verify(!busy.visible)
        player.m_fileName = ""
        volume.m_value = 1
    }

    // A clean screen shows the picture alone: the message and new-version icons go with the bars
    // and come back with them.
    function test_cleanScreenHidesIcons() {
        win.showTab(0)
        var message = findChild(win, "_MESSAGE_")
        var upgrade = findChild(win, "_UPGRADE_")
        message.set("공지")
        upgrade.set("0.95")
        verify(message.visible && upgrade.visible)
        win.m_cleanScreen = true
        verify(!message.visible && !upgrade.visible)
        win.m_cleanScreen = false
        verify(message.visible && upgrade.visible)
        message.visible = false
        upgrade.visible = false
    }

    function test_helpTourSteps() {
        var help = findChild(win, "_HELP_")
        help.visible = true
        compare(help.m_t, "프로그램 찾기")
        compare(win.m_tab.m_currentIndex, 2)
        for (var i = 1; i < 14; ++i)
            help.clicked()
        compare(help.m_t, "즐감하세요~")
        compare(win.m_tab.m_currentIndex, 0)
        help.clicked()
        verify(!help.visible)
        compare(win.m_tab.m_currentIndex, 2)
    }
}
