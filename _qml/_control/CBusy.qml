import QtQuick 2.15
import "../Translator.js" as T

// The busy overlay: progress, messages, confirmations and search results. Its OK and Cancel
// buttons answer with command lines.
Rectangle {
    id: i_busy
    objectName: "_BUSY_"
    color: "#ff000000"

    property string m_mode: ""
    property string m_actionOk: ""
    property string m_actionCancel: ""
    property alias m_image: i_busy_image
    property alias m_list: i_busy_list
    property alias m_b_ok: i_busy_ok
    property alias m_b_cancel: i_busy_cancel
    property alias m_textA: i_busy_text_a.text
    property alias m_textB: i_busy_text_b.text
    property bool m_showList: false
    property real m_h: i_main.height * (i_main.m_et ? 0.12 : 0.1)

    // Nothing under the overlay takes clicks while it shows.
    MouseArea { anchors.fill: parent; hoverEnabled: true; onWheel: wheel.accepted = true }

    CImage {
        id: i_busy_image
        width: i_busy.m_h
        height: i_busy.m_h
        x: (i_busy.width - width) / 2
        y: i_busy.m_showList ? i_main.height * (i_main.m_et ? 0.12 : 0.16) : i_main.height * 0.35
        SequentialAnimation on scale {
            id: i_busy_pulse
            running: false
            loops: Animation.Infinite
            NumberAnimation { from: 1; to: 1.5; duration: 600; easing.type: Easing.InCubic }
            NumberAnimation { from: 1.5; to: 1; duration: 600; easing.type: Easing.OutCubic }
        }
    }
    CText {
        id: i_busy_text_a
        y: i_busy_image.y + i_busy_image.height
        width: i_busy.width
        height: i_busy.m_h
        m_textRatio: 0.45
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
    }
    CText {
        id: i_busy_text_b
        y: i_busy_text_a.y + i_busy_text_a.height * 0.75
        width: i_busy.width
        height: i_busy.m_h
        m_textRatio: 0.45
        color: "silver"
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
    }
    Rectangle {
        id: i_busy_box
        visible: i_busy.m_showList
        x: i_busy.width * 0.125
        y: i_busy_text_b.y + i_busy_text_b.height
        width: i_busy.width * 0.75
        height: i_busy.height * 0.3
        color: "black"
        radius: 5
        border.width: 1
        border.color: "#555555"
        CListBase {
            id: i_busy_list
            objectName: "_LIST_FILE_"
            x: parent.width * 0.02
            y: parent.height * 0.04
            width: parent.width * 0.96
            height: parent.height * 0.92
            delegate: CItemBase {
                id: i_busy_row
                width: i_busy_list.width
                height: Math.max(i_busy.m_h * 0.55, 26)
                m_mouse.hoverEnabled: i_busy_list.enabled
                // A release name read in columns: title, episode, date, quality, the rest.
                property var m_parts: i_busy.releaseParts(model.fileName, model.episode)
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: i_busy_row.height * 0.2
                    Repeater {
                        model: [[0, 0.40], [1, 0.12], [2, 0.16], [3, 0.12], [4, 0.20]]
                        Text {
                            width: (i_busy_row.width - i_busy_row.height * 0.2) * modelData[1] - 4
                            height: i_busy_row.height
                            rightPadding: 4
                            text: i_busy_row.m_parts[modelData[0]]
                            font.bold: modelData[0] === 0
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                            color: i_busy_row.ListView.isCurrentItem ? i_main.m_mc
                                                                     : modelData[0] === 0 ? "white" : "silver"
                            font.pixelSize: Math.max(12, i_busy_row.height * 0.5 * i_main.m_rtUp)
                        }
                    }
                }
                onClicked: if (i_busy_list.enabled) i_busy_list.currentIndex = index
            }
            function rows(json) {
                var v = (typeof json === "string") ? JSON.parse(json) : json
                return Array.isArray(v) ? v : [v]
            }
            function update(json) {
                model.clear()
                append(json)
            }
            function append(json) {
                var r = rows(json)
                for (var i = 0; i < r.length; ++i)
                    model.append(r[i])
                positionViewAtBeginning()
                i_main_cursor.refocus(i_busy_list)
            }
        }
    }
    CButtonH {
        id: i_busy_ok
        m_center: true
        x: i_busy_box.x
        y: i_busy.height - 2 * height
        width: i_busy_box.width * 0.3
        height: i_busy.m_h
        m_source: "qrc:/_img/check.svg"
        m_text: T.t("Yes")
        onClickFinished: i_busy.ok()
    }
    CButtonH {
        id: i_busy_cancel
        m_center: true
        x: i_busy_box.x + i_busy_box.width - width
        y: i_busy.height - 2 * height
        width: i_busy_box.width * 0.3
        height: i_busy.m_h
        m_source: "qrc:/_img/close.svg"
        m_text: T.t("Cancel")
        onClickFinished: i_busy.cancel()
    }
    Timer {
        id: i_busy_quit_timer
        interval: 10
        onTriggered: {
            i_main.command("log|seek|" + i_main_player.m_hash + "|" + i_main_player.m_position)
            i_main.command("quit")
        }
    }

    onVisibleChanged: i_main_cursor.overlayChanged()

    function layout(list, ok, cancel) {
        m_showList = list
        i_busy_ok.visible = ok
        i_busy_cancel.visible = cancel
    }
    function start(mode) {
        m_mode = mode
        i_busy_list.enabled = true
        // Work under way pulses until it ends; a question or a notice draws the eye with a few
        // pulses and then stays still, so that a prompt left open costs no drawing.
        i_busy_pulse.stop()
        i_busy_pulse.loops = (mode === "okcancel" || mode === "yesno" || mode === "retry" || mode === "message")
                             ? 2 : Animation.Infinite
        i_busy_pulse.restart()
        if (mode === "search")
            layout(true, true, true)
        else if (mode === "okcancel" || mode === "yesno" || mode === "retry")
            layout(false, true, true)
        else if (mode === "message" || mode === "cancel")
            layout(false, false, true)
        else if (mode === "wait")
            layout(false, false, false)
        i_busy_cancel.m_text = T.t(mode === "message" ? "Close" : mode === "retry" ? "Exit" : mode === "yesno" ? "No"
                                                                                                  : "Cancel")
        i_busy_ok.m_text = T.t(mode === "retry" ? "Retry" : "Yes")
        if (visible)
            i_main_cursor.overlayChanged() // another prompt in the same overlay
        else
            visible = true
    }
    // Return on the result list: the highlighted result, as the OK button would.
    function pressResult() {
        if (i_busy_ok.visible && i_busy_list.enabled && i_busy_list.count > 0)
            i_busy_ok.clickFinished()
    }
    function stop() {
        visible = false
        i_busy_text_a.text = ""
        i_busy_text_b.text = ""
        m_actionOk = ""
        m_actionCancel = ""
        i_busy_image.m_source = ""
        i_busy_pulse.stop()
        i_busy_image.scale = 1
    }
    // A result's name split for reading: [title, "687회", "26.12.13", "720p", rest]. The parts are
    // found wherever they stand (release names put them in any order, link texts run them
    // together); a name without them stays whole in the title column.
    function releaseParts(name, wanted) {
        var rest = String(name)
        var episode = "", date = "", quality = ""
        var first = rest.length
        // The episode searched for is the best guess where digits run together ("E687720P").
        var known = /^\d+$/.test(String(wanted)) ? new RegExp("E0*(" + wanted + ")", "i").exec(rest) : null
        var m = known || /E(\d{1,4}(?:-\d{1,4})?)(?!\d)/i.exec(rest) || /E(\d{1,4})/i.exec(rest)
        if (m) {
            episode = m[1].replace(/^0+(?=\d)/, "") + T.t("E")
            first = Math.min(first, m.index)
            rest = rest.substring(0, m.index) + " " + rest.substring(m.index + m[0].length)
        }
        m = /(^|\D)(\d{2})(\d{2})(\d{2})(?!\d)/.exec(rest)
        if (m) {
            date = m[2] + "." + m[3] + "." + m[4]
            var at = m.index + m[1].length
            first = Math.min(first, at)
            rest = rest.substring(0, at) + " " + rest.substring(at + 6)
        }
        m = /(2160|1080|720|576|480|360)P/i.exec(rest)
        if (m) {
            quality = m[1] + "p"
            first = Math.min(first, m.index)
            rest = rest.substring(0, m.index) + " " + rest.substring(m.index + m[0].length)
        }
        if (episode === "" && date === "" && quality === "")
            return [String(name), "", "", "", ""]
        var title = rest.substring(0, first).replace(/[._\s-]+$/, "").replace(/[._]/g, " ")
        var tail = rest.substring(first).replace(/^[._\s-]+/, "").replace(/[\s]+/g, " ").replace(/^[._ -]+/, "")
        return [title, episode, date, quality, tail]
    }
    // The key between the first two underscores is shown in Korean; prefix and suffix stay. A
    // text with places (%1, %2, ...) takes the suffix instead, split at spaces, the last place
    // the rest: "_Key_a b" fills %1 with a and %2 with b.
    function resolve(s) {
        s = String(s)
        var i = s.indexOf("_")
        if (i < 0)
            return s
        var j = s.indexOf("_", i + 1)
        if (j <= i + 1)
            return s
        var text = T.t(s.substring(i + 1, j))
        var rest = s.substring(j + 1)
        var places = 0
        while (text.indexOf("%" + (places + 1)) >= 0)
            ++places
        if (places === 0)
            return s.substring(0, i) + text + rest
        for (var k = 1; k <= places; ++k) {
            var space = k < places ? rest.indexOf(" ") : -1
            var value = space < 0 ? rest : rest.substring(0, space)
            rest = space < 0 ? "" : rest.substring(space + 1)
            text = text.split("%" + k).join(value)
        }
        return s.substring(0, i) + text
    }
    function setTextA(s) { i_busy_text_a.text = resolve(s) }
    function setTextB(s) { i_busy_text_b.text = s }
    function setImage(name) { i_busy_image.m_source = "qrc:/_img/" + name }
    function setActionOk(s) { m_actionOk = s }
    function setActionCancel(s) { m_actionCancel = s }
    function clearList() { i_busy_list.model.clear() }
    function emitActions(list) {
        var lines = String(list).split("^")
        for (var i = 0; i < lines.length; ++i)
            i_main.command(lines[i].replace(/;/g, "|"))
    }
    function ok() {
        if (m_actionOk === "{connect}") {
            i_main.command("search|get|" + i_busy_list.currentIndex)
            i_busy_ok.visible = false
            i_busy_list.enabled = false
        } else if (m_actionOk === "{quit}") {
            quit()
        } else if (m_actionOk === "{retry}") {
            // The start-up script once more, with the overlay back to waiting meanwhile.
            m_actionOk = ""
            m_actionCancel = ""
            setTextA("_Initializing_")
            setTextB("")
            setImage("settings.svg")
            start("wait")
            i_main.command("get|command|init")
        } else if (m_actionOk !== "") {
            emitActions(m_actionOk)
            stop()
            i_main.removeWait()
        }
    }
    function cancel() {
        if (m_actionCancel !== "")
            emitActions(m_actionCancel)
        stop()
        i_main.removeWait()
    }
    function quit() {
        i_busy_text_a.text = T.t("Quit")
        i_busy_ok.visible = false
        i_busy_cancel.visible = false
        i_busy_quit_timer.start()
    }
}
