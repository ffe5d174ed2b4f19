import QtQuick 2.15
import QtTest 1.15

// The player bar's rules that need no picture: what it logs, the volume and the time text.
TestCase {
    name: "Player"
    when: windowShown

    property var win
    property var player

    SignalSpy { id: commands; signalName: "command" }

    function initTestCase() {
        var component = Qt.createComponent("qrc:/_qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        win = component.createObject(null)
        player = findChild(win, "_PLAYER_")
        commands.target = win
    }
    function cleanupTestCase() { win.destroy() }
    function init() { commands.clear() }
    function lines() { return commands.signalArguments.map(function(a) { return a[0] }) }

    function test_newFileLogsTheOldOnesPosition() {
        // A player that has nothing loaded knows no position: nothing overwrites the old file's
        // stored one with 0.
        player.m_hash = "old"
        player.playVideo("/tmp/new.mp4\tnew\tshow\t3\t1\t5000")
        verify(lines().every(function(l) { return l.indexOf("log|seek|old|") !== 0 }), lines())
        compare(player.m_hash, "new")
        compare(player.m_fileName, "/tmp/new.mp4")
        compare(player.m_player.startPosition, 5000)
        // The same hash again with pause "1": nothing reloads, no tab switch.
        commands.clear()
        win.m_tab.m_currentIndex = 3
        player.playVideo("/tmp/new.mp4\tnew\tshow\t3\t1\t0")
        compare(commands.count, 0)
        compare(win.m_tab.m_currentIndex, 3)
        player.stopVideo()
    }
    function test_secToTime() {
        compare(player.secToTime(3725), "01:02:05")
        compare(player.secToTime(0), "00:00:00")
    }
    function test_volume() {
        var volume = findChild(win, "_VOLUME_")
        volume.m_value = 0.5
        compare(player.m_player.volume, 0.25)
        volume.m_value = 1
        player.volumeStep(1)
        compare(volume.m_value, 1)
        // Twenty steps from silence to full, each on a whole figure.
        volume.m_value = 0
        for (var i = 0; i < 17; ++i)
            player.volumeStep(1)
        compare(volume.m_value, 0.85)
        player.volumeStep(-1)
        compare(volume.m_value, 0.8)
    }
    function test_remoteSenderControls() {
        win.m_rm = true
        findChild(win, "_PLAY_").clicked()
        findChild(win, "_PROGRAM_").clicked()
        compare(lines(), ["remote|play", "remote|program"])
        win.m_rm = false
    }
}
