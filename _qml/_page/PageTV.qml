import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import Zebo.Media 1.0
import "../_control"
import "../Translator.js" as T

// The TV page: the picture and the texts over it, and when the screen goes clean.
Rectangle {
    id: i_tv
    objectName: "_PAGE_TV_"
    color: "black"

    property alias m_video: i_tv_video
    property alias m_b_message: i_tv_message
    property alias m_b_upgrade: i_tv_upgrade
    property real m_h: i_main_player.height
    readonly property bool m_slide: i_main.visibility === Window.FullScreen
    property bool m_ended: false
    // Percentage of the piece a read of the playing file has been waiting for, -1 when none
    // waits.
    readonly property int m_readerWait: NowPlaying.waitPercent
    // How far the player is toward going on while it stands for want of data: the waited piece
    // or mpv's own cache state, as either moves during the wait, and never lower than it was. A
    // read that waits while the picture still moves (the player reading ahead) is the normal
    // rhythm of a stream and not shown.
    property int m_waitShown: 0
    function noteWait(percent) {
        if (i_tv_video.buffering && percent >= 0)
            m_waitShown = Math.max(m_waitShown, Math.min(100, percent))
    }
    onM_readerWaitChanged: noteWait(m_readerWait)
    // What the player is doing when it shows no moving picture, in words; "" while it plays.
    readonly property string m_phase: {
        if (i_tv_video.source === "" || i_main.m_rm)
            return ""
        if (m_ended)
            return T.t("Ended")
        if (m_waitNoticed)
            return T.t("WaitingData") + " " + m_waitShown + "%"
        if (i_tv_video.framesRendered === 0)
            return T.t("Opening")
        return ""
    }

    // A wait of the player's is told once it lasts long enough to be seen: the cache pausing for
    // a moment while the picture goes on is the normal rhythm of a stream, and a display that
    // flashes for it says nothing true.
    property bool m_waitNoticed: false
    Timer {
        id: i_tv_wait_notice
        interval: 700
        onTriggered: i_tv.m_waitNoticed = i_tv_video.buffering
    }

    // The diagnostic log says what the user is told while there is no moving picture.
    onM_phaseChanged: console.info("PHASE:", m_phase === "" ? "-" : m_phase)

    MpvPlayer {
        id: i_tv_video
        objectName: "_VIDEO_"
        anchors.fill: parent
        fastSeek: true
        // While the player bar shows over the picture, subtitles stand on its top edge.
        subtitleBottom: i_main.m_cleanScreen || i_main_tab.m_currentIndex !== 0 || height <= 0 ? 1
                        : Math.min(1, (i_main_player.y - i_main_view.y) / height)
    }

    Connections {
        target: i_tv_video
        // Each wait counts from its own beginning: what the cache and the reader said before it
        // is about data that came.
        function onBufferingChanged() {
            // The words go before the figure starts over: a wait that ends never reads 0%.
            if (i_tv_video.buffering) {
                i_tv.m_waitShown = 0
                i_tv_wait_notice.restart()
            } else {
                i_tv_wait_notice.stop()
                i_tv.m_waitNoticed = false
                i_tv.m_waitShown = 0
            }
        }
        function onBufferingPercentChanged() { i_tv.noteWait(i_tv_video.bufferingPercent) }
        function onSourceChanged() { i_tv.m_ended = false; i_tv.m_nextIn = 0 }
        function onPlaying() { i_tv.m_ended = false }
    }

    MouseArea {
        id: i_tv_mouse
        anchors.fill: parent
        hoverEnabled: true
        // A click plays or pauses once it is clear it is not the first of a double-click, which
        // toggles full screen instead: a double-click never plays and pauses in one go.
        onClicked: i_tv_click.restart()
        onDoubleClicked: {
            i_tv_click.stop()
            i_main_player.m_b_full.clicked()
        }
        // The wheel over the picture is the volume: a notch is one press of ↑ / ↓.
        onWheel: {
            if (!i_main.m_rm && wheel.angleDelta.y !== 0)
                i_main_player.volumeStep(wheel.angleDelta.y / 120)
        }
        Timer {
            id: i_tv_click
            interval: Qt.styleHints.mouseDoubleClickInterval
            onTriggered: {
                if (i_main.m_dt || !i_main.m_cleanScreen)
                    i_main_player.m_b_play.clicked()
                else
                    i_tv.clean(false)
            }
        }
    }

    Item {
        id: i_tv_layer
        anchors.fill: parent
        visible: !i_main.m_rm

        CTextE {
            id: i_tv_file
            objectName: "_FILE_NAME_"
            text: NowPlaying.fileName
            x: i_main.m_cleanScreen ? -i_tv.width : 0
            y: i_tv.m_h * 1.2
            width: i_tv.width
            height: i_tv.m_h * 0.8
            m_textRatio: 0.6
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            Behavior on x { enabled: i_tv.m_slide; NumberAnimation { duration: 500; easing.type: Easing.InOutQuad } }
        }
        CTextE {
            id: i_tv_bottom
            objectName: "_TV_BOTTOM_"
            x: i_main.m_cleanScreen ? -i_tv.width : 0
            y: i_tv.height - 3 * i_tv.m_h
            width: i_tv.width
            height: i_tv.m_h
            m_textRatio: 0.6
            horizontalAlignment: Text.AlignHCenter
            text: i_tv.m_notice
            visible: text !== ""
            // A few pulses draw the eye; an endless one would keep the window drawing while idle.
            SequentialAnimation on color {
                loops: 3
                running: i_tv_bottom.visible
                ColorAnimation { to: "#777777"; duration: 1000 }
                ColorAnimation { to: "#ffffff"; duration: 1000 }
            }
            Behavior on x { enabled: i_tv.m_slide; NumberAnimation { duration: 500; easing.type: Easing.InOutQuad } }
        }
        CTextE {
            id: i_tv_status
            objectName: "_TORRENT_STATUS_"
            text: NowPlaying.statusLine
            x: i_main.m_cleanScreen ? -width - i_tv.width * 0.026 : i_tv.width * 0.026
            y: i_tv.height - 1.76 * i_tv.m_h
            width: i_tv.width / 2 - i_tv.width / 30
            height: i_tv.m_h * 0.8
            m_textRatio: 0.55
            Behavior on x { enabled: i_tv.m_slide; NumberAnimation { duration: 500; easing.type: Easing.InOutQuad } }
        }
        CTextE {
            id: i_tv_title
            objectName: "_TITLE_EPISODE_"
            x: i_main.m_cleanScreen ? i_tv.width + i_tv.width * 0.026
                                    : i_tv.width - width - i_tv.width * 0.026
            y: i_tv.height - 1.76 * i_tv.m_h
            width: i_tv.width / 2 - i_tv.width / 30
            height: i_tv.m_h * 0.8
            m_textRatio: 0.55
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideLeft
            text: NowPlaying.titleLine
            Behavior on x { enabled: i_tv.m_slide; NumberAnimation { duration: 500; easing.type: Easing.InOutQuad } }
        }
        CTextE {
            id: i_tv_center
            objectName: "_TV_CENTER_"
            anchors.verticalCenter: parent.verticalCenter
            width: i_tv.width
            height: i_tv.m_h * 1.75
            m_textRatio: 0.6
            horizontalAlignment: Text.AlignHCenter
            opacity: 0
            Behavior on opacity {
                id: i_tv_fade
                NumberAnimation { duration: 4000; easing.type: Easing.InOutExpo }
            }
            Timer {
                id: i_tv_center_timer
                interval: 500
                onTriggered: i_tv_center.opacity = 0
            }
        }
        Rectangle {
            id: i_tv_phase
            objectName: "_PHASE_"
            property alias text: i_tv_phase_text.text
            visible: text !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            y: i_tv.height * 0.62
            width: i_tv_phase_row.width + 2 * height
            height: Math.max(36, i_tv.m_h * 0.9)
            radius: height / 2
            color: "#b0000000"
            Row {
                id: i_tv_phase_row
                anchors.centerIn: parent
                spacing: parent.height / 3
                BusyIndicator {
                    visible: !i_tv.m_ended
                    running: i_tv_phase.visible && !i_tv.m_ended
                    width: i_tv_phase.height * 0.8
                    height: width
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    id: i_tv_phase_text
                    text: i_tv.m_phase
                    color: "white"
                    font.pixelSize: Math.max(16, i_tv_phase.height * 0.42)
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        // The server's message and the new version: none of the icons stays over a clean screen.
        Item {
            anchors.fill: parent
            visible: !i_main.m_cleanScreen
            CButton {
                id: i_tv_message
                objectName: "_MESSAGE_"
                visible: false
                property string m_message: ""
                width: i_tv.height / (i_main.m_et ? 14 : 16)
                height: width
                x: width / 2
                anchors.verticalCenter: parent.verticalCenter
                m_source: "qrc:/_img/message.svg"
                m_image.scale: i_main.m_dt ? 1.2 : 1.5
                function set(message) {
                    if (message === m_message)
                        return
                    m_message = message
                    visible = true
                }
                onClickFinished: {
                    i_main.command("busy|setTextA|" + m_message)
                    i_main.command("busy|setTextB|")
                    i_main.command("busy|setImage|message.svg")
                    i_main.command("busy|start|message")
                    visible = false
                }
            }
            CButton {
                id: i_tv_upgrade
                objectName: "_UPGRADE_"
                visible: false
                property string m_version: ""
                width: i_tv.height / (i_main.m_et ? 14 : 16)
                height: width
                x: i_tv.width - 1.5 * width
                anchors.verticalCenter: parent.verticalCenter
                m_source: "qrc:/_img/feedback.svg"
                m_image.scale: i_main.m_dt ? 1.2 : 1.5
                // Where the platform's package manager brings upgrades: the mark says which
                // version, and where it comes from, and installs nothing.
                property bool m_package: false
                function set(version) {
                    m_version = version
                    m_package = false
                    visible = true
                }
                function setPackage(version) {
                    m_version = version
                    m_package = true
                    visible = true
                }
                onClickFinished: {
                    visible = false
                    if (m_package) {
                        i_main.command("busy|setTextA|_NewVersionPackage_" + m_version)
                        i_main.command("busy|setTextB|")
                        i_main.command("busy|setImage|feedback.svg")
                        i_main.command("busy|start|message")
                        return
                    }
                    i_main.command("busy|setTextA|_NewVersion?_")
                    i_main.command("busy|setTextB|")
                    i_main.command("busy|setImage|feedback.svg")
                    i_main.command("busy|setActionOk|upgrade")
                    i_main.command("busy|start|okcancel")
                    visible = false
                }
            }
        }
    }

    // Five seconds without horizontal mouse movement over a full-screen playing video clears the
    // screen; moving the mouse brings the bars back.
    Timer {
        id: i_tv_auto
        interval: 500
        repeat: true
        running: i_main.m_dt && i_main_tab.m_currentIndex === 0 && i_main_player.m_isPlaying
                 && i_main.visibility === Window.FullScreen
        property bool m_sampled: false
        property real m_lastX: 0
        property int m_count: 0
        onRunningChanged: m_sampled = false
        onTriggered: {
            if (!m_sampled || !i_tv_mouse.containsMouse) {
                m_sampled = true
                m_lastX = i_tv_mouse.mouseX
                m_count = 0
            } else if (i_tv_mouse.mouseX === m_lastX) {
                m_count += 1
                if (m_count > 9)
                    i_tv.clean(true)
            } else {
                m_lastX = i_tv_mouse.mouseX
                m_count = 0
                i_tv.clean(false)
            }
        }
    }

    function navTable(dy) {
        return { t: [[i_tv_message, "bf", 1, 1, -1, -2], [i_tv_upgrade, "bf", 0, 0, -1, -2]], s: 0 }
    }
    function clean(on) {
        if (i_main.m_cleanScreen === on)
            return
        i_main_tab.m_animate = true
        i_main_player.m_animate = true
        i_main.m_cleanScreen = on
        if (i_main.m_dt)
            i_main.command(on ? "cursor|hide" : "cursor|show")
        if (on)
            i_main_tab.m_currentIndex = 0
    }
    function resolve(s) {
        s = String(s)
        return s.charAt(0) === "_" ? T.t(s.substring(1)) : s
    }
    // Whether the centre line holds a notice (what could not be done) rather than the echo of a
    // change (the volume, the speed), which Back leaves to fade.
    property bool m_centerNotice: false
    // The centre line's text as a notice.
    function notice(val) {
        text(val)
        m_centerNotice = true
    }
    // A notice of the centre line still in sight goes at once; false when there is none. Back
    // takes it first: the notice is what the user just saw.
    function dismissText() {
        if (!visible || !m_centerNotice || i_tv_center.opacity < 0.05)
            return false
        m_centerNotice = false
        i_tv_center_timer.stop()
        i_tv_fade.enabled = false
        i_tv_center.opacity = 0
        i_tv_fade.enabled = true
        return true
    }
    function text(val) {
        m_centerNotice = false
        i_tv_fade.enabled = false
        i_tv_center.opacity = 1
        i_tv_fade.enabled = true
        i_tv_center.text = resolve(val)
        i_tv_center_timer.restart()
    }
    // A message of the back end's for the bottom line, until the next; the episode's own notice
    // (a disk fault, nothing to play) stands before it while it holds.
    property string m_message: ""
    readonly property string m_notice: NowPlaying.notice !== ""
                                       ? resolve(NowPlaying.notice) + resolve(NowPlaying.noticeDetail)
                                         + (NowPlaying.noticeFolder !== "" ? " (" + NowPlaying.noticeFolder + ")" : "")
                                       : NowPlaying.stage === NowPlaying.OpeningTail ? T.t("BufferingTail")
                                       : NowPlaying.stage === NowPlaying.Opening && NowPlaying.waitPercent >= 0
                                         ? T.t("BufferingW") + " " + NowPlaying.waitPercent + "%"
                                       : m_message
    function message(val, val2) {
        if (String(val) === "") {
            m_message = ""
            return
        }
        m_message = resolve(val) + (val2 === undefined ? "" : resolve(val2))
    }
    function ended() {
        m_ended = true
        if (i_main.m_rm)
            return
        // The next file of the torrent (a season's next episode, a programme's next part) comes
        // before the catalogue's next episode: it is what the viewer was going through.
        var row = NowPlaying.fileRow
        m_nextFile = row >= 0 && row + 1 < NowPlaying.files.length ? Number(NowPlaying.fileIndexes[row + 1]) : -1
        m_nextFileName = m_nextFile >= 0 ? String(NowPlaying.files[row + 1]).split(" · ")[0] : ""
        if (m_nextFile >= 0 || i_main_player.m_nextEpisode !== "")
            m_nextIn = m_nextSeconds
    }
    // The file of the torrent offered next, -1 for none (then the catalogue's next episode is).
    property int m_nextFile: -1
    property string m_nextFileName: ""
    function goNext() {
        if (m_nextFile >= 0) {
            var index = m_nextFile
            cancelNext()
            i_main.command("file|" + index)
        } else {
            i_main_player.goEpisode(1)
        }
    }
    // The countdown to the next episode stops, and nothing starts.
    function cancelNext() {
        m_nextIn = 0
    }

    // At the end of an episode with a next one in the catalogue: seconds left before it starts,
    // 0 when none is offered.
    property int m_nextIn: 0
    readonly property int m_nextSeconds: 10
    Timer {
        interval: 1000
        repeat: true
        running: i_tv.m_nextIn > 0
        onTriggered: {
            if (--i_tv.m_nextIn === 0)
                i_tv.goNext()
        }
    }
    Rectangle {
        id: i_tv_next
        objectName: "_NEXT_EPISODE_"
        visible: i_tv.m_nextIn > 0
        anchors.centerIn: parent
        width: Math.max(i_tv_next_text.implicitWidth, i_tv.width * 0.3) + i_tv_next.height
        height: Math.max(48, i_tv.height * 0.14)
        radius: 6
        color: "#e6101010"
        border.width: 1
        border.color: "#555555"
        Text {
            id: i_tv_next_text
            objectName: "_NEXT_EPISODE_TEXT_"
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.12
            text: (i_tv.m_nextFile >= 0 ? "다음 파일 " + i_tv.m_nextFileName
                                        : "다음 회 " + i_main_player.m_nextEpisode + "회") + " · " + i_tv.m_nextIn + "초 후 재생"
            color: "white"
            font.pixelSize: Math.max(14, i_tv_next.height * 0.28)
        }
        Text {
            id: i_tv_next_cancel
            objectName: "_NEXT_CANCEL_"
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.58
            text: "취소 (Esc)"
            color: i_main.m_mc
            font.pixelSize: Math.max(12, i_tv_next.height * 0.22)
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: i_tv.cancelNext()
            }
        }
    }
    // The paused picture at the sought position serves as the preview.
    function showPreview(ms) {}
    function hidePreview() {}
    function eject() {
        i_main_player.stopVideo()
        i_main_player.m_fileName = ""
        i_main_player.m_hash = ""
        i_tv_center.text = ""
        m_message = ""
    }
}
