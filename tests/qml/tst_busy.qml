import QtQuick 2.15
import QtTest 1.15

// The busy overlay of the real window.
TestCase {
    name: "BusyOverlay"
    when: windowShown

    property var win
    property var busy

    SignalSpy { id: commands; signalName: "command" }
    SignalSpy { id: waits; signalName: "removeWait" }

    function initTestCase() {
        var component = Qt.createComponent("qrc:/_qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        win = component.createObject(null)
        busy = findChild(win, "_BUSY_")
        verify(busy)
        commands.target = win
        waits.target = win
    }
    function cleanupTestCase() { win.destroy() }
    function init() {
        busy.stop()
        commands.clear()
        waits.clear()
    }
    function lines() {
        return commands.signalArguments.map(function(a) { return a[0] })
    }

    function test_startsVisible() {
        var fresh = Qt.createComponent("qrc:/_qml/main.qml").createObject(null)
        verify(findChild(fresh, "_BUSY_").visible)
        fresh.destroy()
    }

    // Result rows are shown in columns: title, episode, date, quality and the rest.
    function test_resultColumns_data() {
        return [
            { tag: "release", name: "런닝맨.E687.261213.720p-ZEBO.mp4", episode: "687",
              parts: ["런닝맨", "687회", "26.12.13", "720p", "ZEBO.mp4"] },
            { tag: "run together", name: "그것이알고싶다261212E1385720P-ZEBO", episode: "1385",
              parts: ["그것이알고싶다", "1385회", "26.12.12", "720p", "ZEBO"] },
            { tag: "one digit", name: "우리들의블루스.E03.261213.1080p-ZEBO.mkv", episode: "3",
              parts: ["우리들의블루스", "3회", "26.12.13", "1080p", "ZEBO.mkv"] },
            { tag: "plain", name: "runningman-latest.mp4", episode: "687",
              parts: ["runningman-latest.mp4", "", "", "", ""] }
        ]
    }
    function test_resultColumns(data) {
        compare(busy.releaseParts(data.name, data.episode), data.parts)
    }

    function test_textKeys_data() {
        return [
            { tag: "key", s: "_Initializing_", shown: "초기화 중입니다" },
            { tag: "counter kept", s: "_Connecting_ (3)", shown: "연결 중입니다 (3)" },
            { tag: "prefix kept", s: "410_E_", shown: "410회" },
            { tag: "single underscore", s: "a_b", shown: "a_b" },
            { tag: "adjacent underscores", s: "__Quit_", shown: "__Quit_" },
            { tag: "no key", s: "RUNNING MAN", shown: "RUNNING MAN" },
            { tag: "one place", s: "_NewVersionPackage_1.0",
              shown: "새 버전 1.0이(가) 나왔습니다. 설치한 곳(패키지 관리자)에서 업데이트하세요." },
            { tag: "two places", s: "_RemotePair?_192.168.0.7 2",
              shown: "192.168.0.7에서 채널 2의 리모컨 연결을 요청합니다. 허용하시겠습니까?" }
        ]
    }
    function test_textKeys(data) {
        busy.setTextA(data.s)
        compare(busy.m_textA, data.shown)
    }
    function test_textBIsNeverTranslated() {
        busy.setTextB("_Quit_")
        compare(busy.m_textB, "_Quit_")
    }
    function test_unknownKeyKeepsText() {
        busy.setTextA("before")
        try { busy.setTextA("_NoSuchKey_") } catch (e) {}
        compare(busy.m_textA, "before")
    }

    function test_modes_data() {
        return [
            { tag: "search", list: true, ok: true, cancel: true, caption: "취소" },
            { tag: "okcancel", list: false, ok: true, cancel: true, caption: "취소" },
            { tag: "yesno", list: false, ok: true, cancel: true, caption: "아니오" },
            { tag: "message", list: false, ok: false, cancel: true, caption: "닫기" },
            { tag: "cancel", list: false, ok: false, cancel: true, caption: "취소" },
            { tag: "wait", list: false, ok: false, cancel: false, caption: "취소" }
        ]
    }
    function test_modes(data) {
        busy.start(data.tag)
        verify(busy.visible)
        compare(busy.m_mode, data.tag)
        compare(busy.m_showList, data.list)
        compare(busy.m_b_ok.visible, data.ok)
        compare(busy.m_b_cancel.visible, data.cancel)
        compare(busy.m_b_cancel.m_text, data.caption)
        compare(busy.m_b_ok.m_text, "네")
    }

    function test_okActionList() {
        busy.setActionOk("a;b^c")
        busy.start("okcancel")
        busy.m_b_ok.clickFinished()
        compare(lines(), ["a|b", "c"])
        verify(!busy.visible)
        compare(busy.m_actionOk, "")
        compare(waits.count, 1)
    }
    function test_okWithoutActionStaysOpen() {
        busy.start("okcancel")
        busy.m_b_ok.clickFinished()
        verify(busy.visible)
        compare(commands.count, 0)
        compare(waits.count, 0)
    }
    function test_cancel_data() {
        return [
            { tag: "no lines", action: "", lines: [] },
            { tag: "lines", action: "eject^delete;cache;abc", lines: ["eject", "delete|cache|abc"] }
        ]
    }
    function test_cancel(data) {
        busy.start("okcancel")
        busy.setActionCancel(data.action)
        mouseClick(busy.m_b_cancel)
        tryCompare(waits, "count", 1)
        compare(lines(), data.lines)
        verify(!busy.visible)
    }
    function test_connectKeepsOverlay() {
        var list = findChild(win, "_LIST_FILE_")
        list.update('[{"fileName":"a.mp4"},{"fileName":"b.mp4"}]')
        list.append('{"fileName":"c.mp4"}')
        compare(list.count, 3)
        busy.start("search")
        busy.setActionOk("{connect}")
        list.currentIndex = 1
        busy.m_b_ok.clickFinished()
        compare(lines(), ["search|get|1"])
        verify(busy.visible)
        verify(!busy.m_b_ok.visible)
        verify(!list.enabled)
        busy.clearList()
        compare(list.count, 0)
    }
    function test_quitSequence() {
        busy.start("okcancel")
        busy.setActionOk("{quit}")
        busy.m_b_ok.clickFinished()
        compare(busy.m_textA, "ZEBO를 종료합니다")
        verify(!busy.m_b_ok.visible && !busy.m_b_cancel.visible)
        tryCompare(commands, "count", 2)
        compare(lines()[0].indexOf("log|seek|"), 0)
        compare(lines()[1], "quit")
    }
    function test_stopClears() {
        busy.setTextA("a")
        busy.setTextB("b")
        busy.setImage("settings.svg")
        busy.setActionOk("x")
        busy.setActionCancel("y")
        busy.start("wait")
        busy.stop()
        verify(!busy.visible)
        compare(busy.m_textA, "")
        compare(busy.m_textB, "")
        compare(busy.m_actionOk, "")
        compare(busy.m_actionCancel, "")
        compare(String(busy.m_image.m_source), "")
    }
}
