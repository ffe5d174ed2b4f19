import QtQuick 2.15
import Zebo.Media 1.0
import "_control"
import "Translator.js" as T

// The player bar: position slider (with the downloaded fraction), the buttons, the subtitle and
// audio track lists and the volume slider, and the playback logic around the media player that
// the TV page shows. In remote sender mode the controls emit "remote|" lines instead of acting
// here.
Rectangle {
    id: i_player_bar
    objectName: "_PLAYER_"
    color: "black"

    property var m_player: i_page_tv.m_video
    property bool m_isPlaying: m_player ? m_player.playbackState === 1 : false
    property string m_fileName: ""
    property string m_hash: ""
    // The episode watched: the programme, and the episode as the catalogue numbers it.
    readonly property string m_id: NowPlaying.programId
    readonly property string m_episode: NowPlaying.episode
    property int m_seekDuration: 10000
    // What one press of ↑ / ↓ and one notch of the wheel add to the volume: the same, and
    // enough that a handful of presses is heard.
    readonly property real m_volumeStep: 0.05
    property alias m_volume: i_player_volume.m_value
    property alias m_s_position: i_player_position
    property alias m_s_volume: i_player_volume
    property alias m_b_prog: i_player_prog
    property alias m_b_prev: i_player_prev
    property alias m_b_play: i_player_play
    property alias m_b_next: i_player_next
    property alias m_b_full: i_player_full
    property alias m_b_subtitles: i_player_subtitles
    property alias m_b_audio: i_player_audio
    property alias m_choice: i_player_choice
    property alias m_b_files: i_player_files
    property alias m_b_speed: i_player_speed
    // The torrent's video files when it has several (their rows and their indexes in the
    // torrent), and the row of the one playing.
    // The torrent's video files when there are several; the row playing.
    readonly property var m_files: NowPlaying.files
    readonly property var m_fileIndexes: NowPlaying.fileIndexes
    readonly property int m_fileRow: NowPlaying.fileRow
    onM_filesChanged: {
        if (i_player_choice.visible && i_player_choice.m_kind === "file")
            i_player_choice.close()
    }
    // The episodes of the programme aired before and after the one playing, as the catalogue
    // lists them; empty when there is none.
    property string m_prevEpisode: ""
    property string m_prevDate: ""
    property string m_nextEpisode: ""
    property string m_nextDate: ""
    property alias m_b_mute: i_player_mute
    // The speeds the bar offers; the audio keeps its pitch at each.
    readonly property var m_speeds: [0.5, 0.75, 1, 1.25, 1.5, 1.75, 2]
    // A track or speed list is open: the window's arrows, Return and Back go to it.
    readonly property bool m_choiceOpen: i_player_choice.visible
    // The speed asked for last: keys pressed in a row step on from it before libmpv reports.
    property real m_speed: 1
    // The languages last chosen, kept as settings; each new file starts with them.
    property string m_audioLanguage: ""
    property string m_subtitleLanguage: ""
    readonly property int m_position: m_player ? m_player.position : 0
    // The length of the file open, kept past its end.
    property int m_length: 0

    CRow {
        id: i_player_row
        anchors.fill: parent
        m_ratio: [4, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3]
        opacity: 1
        SequentialAnimation on opacity {
            running: i_main.m_rm
            loops: Animation.Infinite
            NumberAnimation { to: 0.5; duration: 1000; easing.type: Easing.InCubic }
            NumberAnimation { to: 1; duration: 500; easing.type: Easing.OutCubic }
            onRunningChanged: if (!running) i_player_row.opacity = 1
        }

        Item {
            CSlider {
                id: i_player_position
                objectName: "_POSITION_"
                x: parent.width * 0.08
                width: parent.width * 0.84
                height: parent.height
                m_middle: true
                m_value2: NowPlaying.progress
                m_ranges: NowPlaying.ranges
                onM_pressedChanged: if (!m_pressed) i_player_bar.released()
                onWidthChanged: i_player_where.restart()
                onHeightChanged: i_player_where.restart()
            }
            CSlider {
                id: i_player_remote_position
                objectName: "_REMOTE_POSITION_"
                visible: i_main.m_rm
                x: parent.width * 0.08
                width: parent.width * 0.84
                height: parent.height
                onM_pressedChanged: if (!m_pressed) i_main.command("remote|position|" + m_value)
            }
        }
        Item {
            Text {
                id: i_player_time
                objectName: "_TIME_"
                anchors.fill: parent
                // Elapsed and total time, whenever a file is open; at the end, the whole of it (the
                // player forgets the length of a file it has closed).
                text: i_player_bar.m_fileName === "" || !i_player_bar.m_player || i_main.m_rm ? ""
                      : i_page_tv.m_ended ? i_player_bar.clock(i_player_bar.m_length) + " / " + i_player_bar.clock(i_player_bar.m_length)
                      : i_player_bar.clock(i_player_bar.m_position) + " / " + i_player_bar.clock(i_player_bar.m_player.duration)
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: Math.max(12, Math.min(parent.height * 0.4, parent.width / 8))
            }
        }
        CButton {
            id: i_player_prog
            objectName: "_PROGRAM_"
            m_source: "qrc:/_img/playlist_play.svg"
            onClicked: i_main.m_rm ? i_main.command("remote|program") : i_player_bar.program()
        }
        CButton {
            id: i_player_prev
            objectName: "_BACKWARD_"
            m_source: "qrc:/_img/fast_rewind.svg"
            m_image.scale: 0.9
            onClicked: i_main.m_rm ? i_main.command("remote|backward") : i_player_bar.backward()
        }
        CButton {
            id: i_player_play
            objectName: "_PLAY_"
            m_source: i_player_bar.m_isPlaying ? "qrc:/_img/pause.svg" : "qrc:/_img/play_arrow.svg"
            m_image.scale: 0.9
            onClicked: i_main.m_rm ? i_main.command("remote|play") : i_player_bar.playPause()
            RotationAnimation {
                id: i_player_spin
                target: i_player_play.m_image
                from: 0
                to: 360
                loops: Animation.Infinite
            }
            // Turning while the episode opens (slowly), while it waits for the end of its file or
            // for data (quickly).
            readonly property string m_spin: NowPlaying.stage === NowPlaying.Opening ? "1"
                                             : NowPlaying.stage === NowPlaying.OpeningTail ? "2"
                                             : i_player_bar.m_player && i_player_bar.m_player.buffering ? "2" : "0"
            onM_spinChanged: rotate(m_spin)
            function rotate(t) {
                i_player_spin.stop()
                if (String(t) === "1" || String(t) === "2") {
                    i_player_spin.duration = String(t) === "1" ? 2000 : 800
                    i_player_spin.start()
                } else {
                    i_player_play.m_image.rotation = 0
                }
            }
        }
        CButton {
            id: i_player_next
            objectName: "_FORWARD_"
            m_source: "qrc:/_img/fast_forward.svg"
            m_image.scale: 0.9
            onClicked: i_main.m_rm ? i_main.command("remote|forward") : i_player_bar.forward()
        }
        CButton {
            id: i_player_subtitles
            objectName: "_SUBTITLES_"
            m_source: "qrc:/_img/subtitles.svg"
            m_image.scale: 0.85
            enabled: !i_main.m_rm
            opacity: enabled ? 1 : 0.4
            onClicked: i_player_bar.showTracks("sub")
        }
        CButton {
            id: i_player_audio
            objectName: "_AUDIO_"
            m_source: "qrc:/_img/audiotrack.svg"
            m_image.scale: 0.85
            enabled: !i_main.m_rm
            opacity: enabled ? 1 : 0.4
            onClicked: i_player_bar.showTracks("audio")
        }
        CButton {
            id: i_player_files
            objectName: "_FILES_"
            m_source: "qrc:/_img/folder.svg"
            m_image.scale: 0.85
            enabled: !i_main.m_rm && i_player_bar.m_files.length > 1
            opacity: enabled ? 1 : 0.4
            onClicked: i_player_bar.showFiles()
        }
        CButton {
            id: i_player_speed
            objectName: "_SPEED_"
            m_source: "qrc:/_img/speed.svg"
            m_image.scale: 0.85
            enabled: !i_main.m_rm
            opacity: enabled ? 1 : 0.4
            onClicked: i_player_bar.showSpeeds()
        }
        CButton {
            id: i_player_mute
            objectName: "_MUTE_"
            m_source: i_player_bar.m_player && i_player_bar.m_player.muted ? "qrc:/_img/volume_off.svg" : "qrc:/_img/volume_up.svg"
            m_image.scale: 0.85
            enabled: !i_main.m_rm
            opacity: enabled ? 1 : 0.4
            onClicked: i_player_bar.toggleMute()
        }
        CButton {
            id: i_player_full
            objectName: "_FULL_SCREEN_"
            m_source: "qrc:/_img/fullscreen.svg"
            m_image.scale: 0.95
            onClicked: {
                if (i_main.m_rm)
                    i_main.command("remote|fullscreen")
                else if (i_main.m_dt)
                    i_main.toggleFullScreen()
                else
                    i_page_tv.clean(!i_main.m_cleanScreen)
            }
        }
        Item {
            CSlider {
                id: i_player_volume
                objectName: "_VOLUME_"
                x: parent.width * 0.08
                width: parent.width * 0.84
                height: parent.height
                m_value: 1
                onM_valueChanged: i_player_bar.volumeShown()
            }
            CSlider {
                id: i_player_remote_volume
                objectName: "_REMOTE_VOLUME_"
                visible: i_main.m_rm
                x: parent.width * 0.08
                width: parent.width * 0.84
                height: parent.height
                onM_valueChanged: if (i_main.m_rm) i_main.command("remote|volume|" + m_value)
            }
        }
    }

    // The arrows, Return and Esc are the window's (main.qml): they move the cursor or seek, or
    // move in the open track list. Nothing here reacts while a prompt is open.
    CChoice {
        id: i_player_choice
        objectName: "_TRACK_CHOICE_"
        property string m_kind: ""
        property var m_ids: []
        m_title: m_kind === "sub" ? T.t("Subtitles") : m_kind === "audio" ? T.t("Audio") : ""
        // A track list lies at the picture's right, high up: the subtitles it is about are drawn
        // at the bottom centre, and must stay readable while it is open. The other lists open
        // over their buttons.
        readonly property bool m_aside: m_kind === "sub" || m_kind === "audio"
        y: m_aside ? -i_player_bar.y + i_main.height * 0.12 : -height - i_player_bar.height * 0.15
        x: m_aside ? i_player_bar.width - width - i_main.width * 0.03 : Math.min(i_player_bar.width - width - 4,
                    Math.max(4, (m_kind === "sub" ? i_player_subtitles : m_kind === "audio" ? i_player_audio
                                 : m_kind === "file" ? i_player_files : i_player_speed).x
                                + i_player_subtitles.width / 2 - width / 2))
        onChosen: {
            if (m_kind === "speed")
                i_player_bar.setSpeed(m_ids[index])
            else if (m_kind === "file")
                i_player_bar.chooseFile(m_ids[index])
            else
                i_player_bar.chooseTrack(m_kind, m_ids[index])
        }
    }
    Connections {
        target: i_main
        function onM_cleanScreenChanged() { if (i_main.m_cleanScreen) i_player_choice.close() }
    }
    // Where the slider stands in the window once the bar has settled, in the log: scripts that
    // drive the window as a person would (the demo) aim at it there, not at a guessed place.
    onYChanged: i_player_where.restart()
    Timer {
        id: i_player_where
        interval: 700
        onTriggered: {
            var p = i_player_position.mapToItem(null, 0, 0)
            console.info("SLIDER:", Math.round(p.x), Math.round(p.y), Math.round(i_player_position.width),
                         Math.round(i_player_position.height))
        }
    }
    Binding { target: i_player_bar.m_player; property: "audioLanguage"; value: i_player_bar.m_audioLanguage }
    Binding { target: i_player_bar.m_player; property: "subtitleLanguage"; value: i_player_bar.m_subtitleLanguage }

    Shortcut {
        sequence: "["
        enabled: !i_main.m_modal
        onActivated: i_player_bar.speedStep(-1)
    }
    Shortcut {
        sequence: "]"
        enabled: !i_main.m_modal
        onActivated: i_player_bar.speedStep(1)
    }
    Shortcut {
        sequence: "M"
        enabled: !i_main.m_modal
        onActivated: i_player_mute.clicked()
    }
    Shortcut {
        sequence: "C"
        enabled: !i_main.m_modal
        onActivated: i_player_bar.showTracks("sub")
    }
    Shortcut {
        sequence: "A"
        enabled: !i_main.m_modal
        onActivated: i_player_bar.showTracks("audio")
    }
    Shortcut {
        sequence: " "
        enabled: !i_main.m_modal
        onActivated: i_player_play.clicked()
    }
    Shortcut {
        sequences: ["F", "F11"]
        enabled: !i_main.m_modal
        onActivated: i_player_full.clicked()
    }
    // The keyboard's media keys, for when the window has them rather than the desktop.
    Shortcut {
        sequence: "Toggle Media Play/Pause"
        enabled: !i_main.m_modal
        onActivated: i_player_play.clicked()
    }
    Shortcut {
        sequence: "Media Play"
        enabled: !i_main.m_modal
        onActivated: if (!i_player_bar.m_isPlaying) i_player_play.clicked()
    }
    Shortcut {
        sequence: "Media Pause"
        enabled: !i_main.m_modal
        onActivated: if (i_player_bar.m_isPlaying) i_player_play.clicked()
    }

    Connections {
        target: i_player_bar.m_player
        ignoreUnknownSignals: true
        function onPlaying() {
            i_main.command("keepalive|on")
        }
        function onPaused() {
            i_main.command("keepalive|off")
            i_player_bar.logPosition()
        }
        function onDurationChanged() {
            var p = i_player_bar.m_player
            if (p.duration > 0)
                i_player_bar.m_length = p.duration
            if (p.duration > 0 && !i_player_position.m_pressed)
                i_player_position.m_value = p.position / p.duration
        }
        function onStopped() {
            i_main.command("keepalive|off")
            i_page_tv.clean(false)
        }
        function onEndOfMedia() {
            i_player_position.m_value = 0
            i_main.command("log|seek|" + i_player_bar.m_hash + "|0")
            i_page_tv.ended()
        }
        function onSeekFinished() {
            i_player_bar.m_player.startPosition = 0
            i_player_bar.logPosition()
            i_page_tv.hidePreview()
        }
        function onError(message) {
            console.log("MederPlayer ErrorCode:", message)
            i_page_tv.clean(false)
            i_player_bar.stopVideo()
        }
        function onPositionChanged() {
            var p = i_player_bar.m_player
            if (p.playbackState !== 0 && p.duration > 0 && !i_player_position.m_pressed)
                i_player_position.m_value = p.position / p.duration
        }
    }

    // The position goes to the play log every second of playback, so a crash or a kill loses
    // at most that much.
    Timer {
        id: i_player_log_timer
        interval: 1000
        repeat: true
        running: i_player_bar.m_isPlaying && !i_main.m_rm
        onTriggered: i_player_bar.logPosition()
    }

    function navTable(dy) {
        return { t: [[i_player_position, "s", 11, 1, -1, -2], [i_player_prog, "bc", 0, 2, -1, -2],
                     [i_player_prev, "bc", 1, 3, -1, -2], [i_player_play, "bc", 2, 4, -1, -2],
                     [i_player_next, "bc", 3, 5, -1, -2], [i_player_subtitles, "bc", 4, 6, -1, -2],
                     [i_player_audio, "bc", 5, 7, -1, -2], [i_player_files, "bc", 6, 8, -1, -2],
                     [i_player_speed, "bc", 7, 9, -1, -2], [i_player_mute, "bc", 8, 10, -1, -2],
                     [i_player_full, "bc", 9, 11, -1, -2], [i_player_volume, "s", 10, 0, -1, -2]], s: 3 }
    }

    // m:ss, or h:mm:ss from an hour on.
    function clock(ms) {
        function two(n) { return n < 10 ? "0" + n : "" + n }
        var sec = Math.max(0, Math.floor(ms / 1000))
        var h = Math.floor(sec / 3600)
        var m = Math.floor(sec / 60) % 60
        return (h > 0 ? h + ":" + two(m) : "" + m) + ":" + two(sec % 60)
    }
    function speedLabel(speed) {
        return speed + "×"
    }
    function showSpeeds() {
        if (i_main.m_rm || !m_player)
            return
        if (i_player_choice.visible && i_player_choice.m_kind === "speed") {
            i_player_choice.close()
            return
        }
        var rows = [], current = -1
        for (var i = 0; i < m_speeds.length; ++i) {
            if (Math.abs(m_speeds[i] - m_player.speed) < 0.01)
                current = i
            rows.push(speedLabel(m_speeds[i]))
        }
        i_page_tv.clean(false)
        i_player_choice.m_kind = "speed"
        i_player_choice.m_ids = m_speeds
        i_player_choice.open(rows, current)
    }
    function setNeighbours(n) {
        m_prevEpisode = n.prevEpisode || ""
        m_prevDate = n.prevDate || ""
        m_nextEpisode = n.nextEpisode || ""
        m_nextDate = n.nextDate || ""
    }
    // The next (1) or previous (-1) episode of the programme, watched as with 바로보기.
    function goEpisode(step) {
        var episode = step > 0 ? m_nextEpisode : m_prevEpisode
        var date = step > 0 ? m_nextDate : m_prevDate
        if (m_id === "" || episode === "")
            return false
        i_page_tv.cancelNext()
        i_main.command("search|start|" + m_id + "|" + episode + "|" + date + "|1")
        return true
    }
    function showFiles() {
        if (i_main.m_rm || m_files.length < 2)
            return
        if (i_player_choice.visible && i_player_choice.m_kind === "file") {
            i_player_choice.close()
            return
        }
        i_page_tv.clean(false)
        i_player_choice.m_kind = "file"
        i_player_choice.m_ids = m_fileIndexes
        i_player_choice.open(m_files, m_fileRow)
    }
    function chooseFile(index) {
        if (m_fileIndexes.indexOf(index) !== m_fileRow)
            i_main.command("file|" + index)
    }
    function setSpeed(speed) {
        m_speed = speed
        m_player.speed = speed
        i_page_tv.text("속도 " + speedLabel(speed))
    }
    // One step of the offered speeds slower (-1) or faster (1).
    function speedStep(d) {
        if (i_main.m_rm || !m_player)
            return
        var i = 0
        while (i < m_speeds.length - 1 && m_speeds[i] < m_speed - 0.01)
            ++i
        setSpeed(m_speeds[Math.max(0, Math.min(m_speeds.length - 1, i + d))])
    }
    function toggleMute() {
        if (i_main.m_rm || !m_player)
            return
        m_player.muted = !m_player.muted
        i_page_tv.text(m_player.muted ? "소리 끔" : Math.ceil(i_player_volume.m_value * 100) + " / 100")
    }

    // What a track is called in the list: its language, with the title beside it when the
    // title says more than the language does (a commentary, signs only); a file's name says
    // nothing the row's "(파일)" does not.
    function trackLabel(track) {
        var name = T.language(track.lang)
        var title = String(track.title || "").trim()
        var lower = title.toLowerCase()
        var plain = lower === "" || lower === String(track.lang || "").toLowerCase() || title === name
                    || T.language(lower) !== lower
                    || (track.external && /\.(srt|smi|sami|ass|ssa|vtt|sub|idx|sup)$/.test(lower))
        var label = name !== "" ? (plain ? name : name + " · " + title)
                                : (!plain ? title : track.external ? T.t("SubtitleFile")
                                                                   : T.t("Track").arg(track.id))
        return track.external ? T.t("FromFile").arg(label) : label
    }
    // Opens the list of subtitle ("sub") or audio ("audio") tracks, or closes it when it is open.
    function showTracks(kind) {
        if (i_main.m_rm || !m_player)
            return
        if (i_player_choice.visible && i_player_choice.m_kind === kind) {
            i_player_choice.close()
            return
        }
        var tracks = kind === "sub" ? m_player.subtitleTracks : m_player.audioTracks
        var playing = kind === "sub" ? m_player.subtitleTrack : m_player.audioTrack
        var rows = [], ids = [], current = -1
        if (kind === "sub") {
            rows.push("자막 없음")
            ids.push(0)
            if (playing === 0)
                current = 0
        }
        for (var i = 0; i < tracks.length; ++i) {
            if (tracks[i].id === playing)
                current = rows.length
            rows.push(trackLabel(tracks[i]))
            ids.push(tracks[i].id)
        }
        if (rows.length === 0 || (kind === "sub" && rows.length === 1)) {
            i_page_tv.notice(kind === "sub" ? "자막이 없습니다" : "음성이 없습니다")
            return
        }
        i_page_tv.clean(false)
        i_player_choice.m_kind = kind
        i_player_choice.m_ids = ids
        i_player_choice.open(rows, current)
    }
    // The track goes to the player, its language to the settings for the episodes to come.
    function chooseTrack(kind, id) {
        var tracks = kind === "sub" ? m_player.subtitleTracks : m_player.audioTracks
        var lang = ""
        for (var i = 0; i < tracks.length; ++i)
            if (tracks[i].id === id)
                lang = tracks[i].lang
        if (kind === "sub") {
            m_player.subtitleTrack = id
            m_subtitleLanguage = id === 0 ? "no" : lang
        } else {
            m_player.audioTrack = id
            m_audioLanguage = lang
        }
    }
    // The open track list takes the arrow keys, Return and Esc; false when none is open.
    function choiceKey(key) {
        if (!i_player_choice.visible)
            return false
        if (key === "up")
            i_player_choice.move(-1)
        else if (key === "down")
            i_player_choice.move(1)
        else if (key === "enter")
            i_player_choice.choose(i_player_choice.m_focus)
        else
            i_player_choice.close()
        return true
    }

    function secToTime(sec) {
        function two(n) { return n < 10 ? "0" + n : "" + n }
        sec = Math.floor(sec)
        return two(Math.floor(sec / 3600)) + ":" + two(Math.floor(sec / 60) % 60) + ":" + two(sec % 60)
    }
    // d in steps of m_volumeStep (-1, 1, or a wheel's notches). The sum is rounded to whole
    // percent, so repeated steps land on the figures shown and do not drift past them.
    function volumeStep(d) {
        var v = Math.max(0, Math.min(1, Math.round((i_player_volume.m_value + d * m_volumeStep) * 100) / 100))
        if (v === i_player_volume.m_value)
            i_player_volume.m_valueChanged()
        else
            i_player_volume.m_value = v
    }
    function volumeShown() {
        if (m_player)
            m_player.volume = i_player_volume.m_value * i_player_volume.m_value
        i_page_tv.text(Math.ceil(i_player_volume.m_value * 100) + " / 100")
    }
    // Seeks may go anywhere in the file: what is not on disk yet is fetched from there on, and
    // playback waits for it with the buffering display.
    function released() {
        seekVideo(m_player.duration * i_player_position.m_value)
    }
    function logPosition() {
        if (m_hash !== "" && m_player.playbackState !== 0)
            i_main.command("log|seek|" + m_hash + "|" + m_player.position + "|" + Math.max(0, Math.round(m_player.duration)))
    }

    function playVideo(param) {
        if (param === undefined || String(param) === "") {
            m_player.play()
            return
        }
        var f = String(param).split("\t")
        // A file name may hold tabs: the path is all that comes before the five fixed fields.
        if (f.length > 6)
            f = [f.slice(0, f.length - 5).join("\t")].concat(f.slice(f.length - 5))
        if (!i_main.m_dt && f[4] === "0")
            i_page_tv.clean(true)
        if (f[1] === m_hash && f[0] === m_fileName) {
            if (Number(f[4]) === 0) {
                i_main_tab.m_currentIndex = 0
                m_player.play()
            }
            return
        }
        // The previous file's position goes to the previous file's record, so it is logged
        // before the new file's names replace it.
        stopVideo()
        m_fileName = f[0]
        m_hash = f[1]
        m_player.source = "file:" + f[0]
        m_player.startPosition = Number(f[5])
        m_player.startPaused = Number(f[4]) !== 0
        m_player.play()
        if (Number(f[4]) === 0)
            i_main_tab.m_currentIndex = 0
        i_page_browse.unsetHasNew(f[2], f[3])
    }
    // A subtitle file beside the playing episode; the player lists it with the file's tracks.
    function addSubtitleFile(path) {
        m_player.addSubtitle(String(path))
    }
    function stopVideo() {
        logPosition()
        m_player.stop()
        m_player.source = ""
        i_player_position.m_value = 0
    }
    function seekVideo(pos) {
        var d = m_player.duration
        if (!(d > 0))
            return
        if (m_player.playbackState !== 1)
            i_page_tv.showPreview(pos)
        m_player.seek(pos)
        var cur = Math.ceil(pos / 1000)
        var total = Math.ceil(d / 1000)
        i_page_tv.text(secToTime(cur) + " / " + secToTime(total))
        i_player_position.m_value = total === 0 ? 0 : cur / total
    }
    function program() {
        i_main.m_previousTab = i_main_tab.m_currentIndex
        if (i_main_tab.m_currentIndex !== 1) {
            i_main_tab.m_currentIndex = 1
            if (m_id !== "")
                i_main.command("update|program|" + m_id + "|" + m_episode)
            else
                i_page_program.m_id = ""
        } else {
            i_main_tab.m_currentIndex = 0
        }
    }
    function backward() {
        var target = Math.max(0, m_player.duration * i_player_position.m_value - m_seekDuration)
        seekVideo(target)
        i_main_tab.m_currentIndex = 0
    }
    function forward() {
        var d = m_player.duration
        var target = d * i_player_position.m_value + m_seekDuration
        if (target < d)
            seekVideo(target)
        i_main_tab.m_currentIndex = 0
    }
    function playPause() {
        if (m_fileName === "")
            return
        if (m_isPlaying) {
            m_player.pause()
            i_page_tv.clean(false)
        } else if (m_player.playbackState === 2) {
            m_player.play()
            if (i_main.m_fullScreen)
                i_page_tv.clean(true)
            i_main_tab.m_currentIndex = 0
        } else {
            var position = m_player.position
            m_player.source = ""
            m_player.source = "file:" + m_fileName
            m_player.startPosition = position
            m_player.startPaused = false
            m_player.play()
            if (i_main.m_fullScreen)
                i_page_tv.clean(true)
            i_main_tab.m_currentIndex = 0
        }
        if (!i_main.m_dt)
            i_page_tv.clean(m_isPlaying)
    }
}
