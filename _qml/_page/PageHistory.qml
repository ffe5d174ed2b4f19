import QtQuick 2.15
import "../_control"

// What was watched, newest first.
Rectangle {
    id: i_history
    objectName: "_PAGE_HISTORY_"
    color: "black"

    property alias m_list: i_history_list
    property var m_watched: ({})  // id + "\t" + episode -> true

    CListBase {
        id: i_history_list
        width: i_history.width * i_main.m_bannerRatioWidth
        x: (i_history.width - 0.75 * width) / 2
        height: i_history.height
        delegate: Item {
            id: i_history_row
            width: i_history_list.width
            height: i_main.height * 0.2
            property string m_date: model.date
            property string m_episode: model.episode
            // How far the episode was watched, 0 to 1; 0 when its length is not known.
            readonly property real m_watched: Number(model.duration) > 0
                                              ? Math.min(1, Math.max(0, Number(model.seek) / Number(model.duration))) : 0
            signal clicked()
            CItemBase {
                width: parent.width * 0.75
                height: parent.height
                CBanner {
                    anchors.fill: parent
                    anchors.margins: 4
                    m_id: model.id
                    m_text: model.title
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    color: "transparent"
                    border.width: i_history_row.ListView.isCurrentItem ? 2 : 0
                    border.color: i_main.m_mc
                }
                // How far it was watched, along the banner's foot.
                Rectangle {
                    objectName: "_HISTORY_TRACK_"
                    x: 6
                    width: parent.width - 12
                    height: Math.max(3, parent.height * 0.03)
                    y: parent.height - 6 - height
                    color: "#80000000"
                    visible: i_history_row.m_watched > 0
                    Rectangle {
                        objectName: "_HISTORY_WATCHED_"
                        width: parent.width * i_history_row.m_watched
                        height: parent.height
                        color: i_main.m_mc
                    }
                }
                onClicked: i_history_row.clicked()
            }
            Column {
                x: parent.width * 0.75
                width: parent.width * 0.25
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: [i_history_row.m_date, i_history_row.m_episode !== "" ? i_history_row.m_episode + "회" : ""]
                    Text {
                        width: parent.width
                        text: modelData
                        color: i_main.m_mc
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: Math.max(12, i_history_row.height * 0.16 * i_main.m_rtUp)
                    }
                }
                // The programme page, one step away from the row that resumes.
                Text {
                    objectName: "_HISTORY_PROGRAM_"
                    width: parent.width
                    visible: model.id !== ""
                    text: "프로그램 (I)"
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: Math.max(11, i_history_row.height * 0.12 * i_main.m_rtUp)
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            i_history_list.currentIndex = index
                            i_history.showProgram()
                        }
                    }
                }
            }
            // The episode plays on from where it stopped.
            onClicked: {
                i_history_list.currentIndex = index
                i_main.command("que|" + model.hash + "|0")
            }
        }
    }

    Shortcut {
        sequence: "I"
        enabled: !i_main.m_modal && i_main_tab.m_currentIndex === 4
        onActivated: i_history.showProgram()
    }
    // The programme page of the episode of the current row.
    function showProgram() {
        var i = i_history_list.currentIndex
        if (i < 0 || i >= i_history_list.model.count)
            return
        var row = i_history_list.model.get(i)
        if (row.id === "")
            return
        i_main.m_previousTab = i_main_tab.m_currentIndex
        i_main_tab.m_currentIndex = 1
        i_main.command("update|program|" + row.id + "|" + row.episode)
        if (i_main.m_at)
            i_main_cursor.moveY(0)
    }

    function record(line) {
        line = String(line)
        if (line === "")
            return null
        var f = line.split("\t")
        var row = { id: f[0] || "", episode: f[1] || "", hash: f[2] || "", date: (f[3] || "").substring(2),
                    time: f[4] || "", seek: f[5] || "", filePath: f[6] || "", title: f[7] || "",
                    duration: f[8] || "" }
        m_watched[row.id + "\t" + row.episode] = true
        return row
    }
    function add(line, checkExistence) {
        var row = record(line)
        if (!row)
            return
        var model = i_history_list.model
        if (String(checkExistence) === "1") {
            for (var i = 0; i < model.count; ++i) {
                if (model.get(i).hash === row.hash) {
                    model.move(i, 0, 1)
                    return
                }
            }
        }
        model.insert(0, row)
    }
    // The position logged for the episode, and its length when known.
    function setSeek(hash, ms, duration) {
        var model = i_history_list.model
        for (var i = 0; i < model.count; ++i) {
            if (model.get(i).hash === String(hash)) {
                model.setProperty(i, "seek", String(ms))
                if (Number(duration) > 0)
                    model.setProperty(i, "duration", String(duration))
                return
            }
        }
    }
    function update(data) {
        i_history_list.model.clear()
        m_watched = {}
        var lines = String(data).split("\n")
        var rows = []
        for (var i = lines.length - 1; i >= 0; --i) {
            var row = record(lines[i])
            if (row)
                rows.push(row)
        }
        // One append, newest first: rows put in one by one at the top would walk the current
        // row down the whole list, and the view would then glide all the way back up.
        i_history_list.model.append(rows)
        i_history_list.currentIndex = 0
        i_main_cursor.refocus(i_history_list)
    }
    function watched(id, episode) {
        return m_watched.hasOwnProperty(id + "\t" + episode)
    }
    function navTable(dy) {
        return { t: [[i_history_list, "l", 0, 0, -1, -2]], s: 0 }
    }
}
