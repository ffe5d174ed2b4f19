import QtQuick 2.15

// In-application folder chooser; the back end answers its "update|fileDialog|" lines.
Rectangle {
    id: i_fd
    objectName: "_FILE_DIALOG_"
    color: "black"
    visible: false

    property string m_path: ""
    property bool m_writable: false
    property string m_actionOk: ""
    property alias m_list: i_fd_list
    property alias m_b_ok: i_fd_ok
    property alias m_b_cancel: i_fd_cancel
    property alias m_b_up: i_fd_up
    property alias m_b_drive: i_fd_drive
    property real m_rowHeight: i_main.height / (i_main.m_et ? 11 : 16)

    MouseArea { anchors.fill: parent; hoverEnabled: true; onWheel: wheel.accepted = true }

    CText {
        id: i_fd_path
        width: i_fd.width
        height: i_fd.height * (i_main.m_et ? 0.045 : 0.035)
        y: height * (i_main.m_et ? 0.9 : 1.6)
        m_textRatio: 0.8
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideMiddle
        color: i_fd.m_writable ? "white" : "grey"
    }

    Rectangle {
        x: i_fd.width * 0.2
        y: i_fd.height * 0.15
        width: i_fd.width * 0.6
        height: i_fd.height * 0.75
        color: "black"
        radius: 5
        border.width: 1
        border.color: "#555555"
        CListBase {
            id: i_fd_list
            anchors.fill: parent
            anchors.margins: 4
            delegate: CItemBase {
                id: i_fd_row
                width: i_fd_list.width
                height: i_fd.m_rowHeight
                CImage {
                    id: i_fd_icon
                    width: height
                    height: parent.height
                    scale: 0.7
                    visible: model.type !== "F"
                    m_source: model.type === "V" ? "qrc:/_img/folder_special.svg" : "qrc:/_img/folder.svg"
                }
                CText {
                    x: i_fd_icon.width
                    width: parent.width - x
                    height: parent.height
                    m_textRatio: 0.5
                    text: model.fileName
                    elide: Text.ElideRight
                    color: model.writable ? "white" : "grey"
                }
                onClicked: {
                    if (model.type === "D" || model.type === "V")
                        i_main.command("update|fileDialog|" + model.filePath)
                    else
                        i_fd_list.currentIndex = index
                }
            }
        }
    }

    CColumn {
        x: 0
        y: 0
        width: i_fd.width * 0.18
        height: i_fd.height
        m_ratio: [2.7, i_main.m_et ? 1.5 : 1, 2, i_main.m_et ? 1.5 : 1, 3]
        Item {}
        CButtonV {
            id: i_fd_up
            m_source: "qrc:/_img/arrow_drop_up.svg"
            m_text: "상위 폴더"
            onClickFinished: i_fd.up()
        }
        Item {}
        CButtonV {
            id: i_fd_drive
            m_source: "qrc:/_img/folder_special.svg"
            m_text: "드라이브"
            onClickFinished: i_main.command("update|fileDialog|V")
        }
        Item {}
    }
    CColumn {
        x: i_fd.width * 0.82
        y: 0
        width: i_fd.width * 0.18
        height: i_fd.height
        m_ratio: [3, i_main.m_et ? 1.5 : 1, 2, i_main.m_et ? 1.5 : 1, 3]
        Item {}
        CButtonV {
            id: i_fd_ok
            m_source: "qrc:/_img/check.svg"
            m_text: "선택"
            onClickFinished: i_fd.choose()
        }
        Item {}
        CButtonV {
            id: i_fd_cancel
            m_source: "qrc:/_img/close.svg"
            m_text: "취소"
            onClickFinished: i_fd.visible = false
        }
        Item {}
    }

    onVisibleChanged: i_main_cursor.overlayChanged()

    function parentPath(path) {
        var p = String(path)
        while (p.length > 1 && p.charAt(p.length - 1) === "/")
            p = p.substring(0, p.length - 1)
        var i = p.lastIndexOf("/")
        return i <= 0 ? "/" : p.substring(0, i)
    }
    function up() {
        i_main.command("update|fileDialog|" + parentPath(m_path))
    }
    function choose() {
        if (!m_writable) {
            i_main.command("busy|setTextA|_NotWritable_")
            i_main.command("busy|setTextB|")
            i_main.command("busy|setImage|cancel.svg")
            i_main.command("busy|start|message")
            return
        }
        if (m_actionOk === "{setPathVideo}") {
            var old = i_main.m_cacheLocation
            // Counted before the line goes: the back end runs it at once and empties the page.
            var episodes = i_page_tool.m_page_cache.m_list.count
            i_main.command("set|cache|location|" + m_path)
            visible = false
            // The episodes already downloaded stay where they were: say where, since the cache
            // page no longer lists them.
            if (old !== "" && parentPath(old + "/x") !== parentPath(m_path + "/x") && episodes > 0) {
                i_main.command("busy|setTextA|_OldCacheKept_")
                i_main.command("busy|setTextB|" + parentPath(old + "/x") + "/ZEBO")
                i_main.command("busy|setImage|folder.svg")
                i_main.command("busy|start|message")
            }
        }
    }
    function setPath(path, writable) {
        m_path = path
        m_writable = (String(writable) === "1" || writable === true)
        i_fd_path.text = path
    }
    function update(json) {
        var rows = (typeof json === "string") ? JSON.parse(json) : json
        i_fd_list.model.clear()
        for (var i = 0; i < rows.length; ++i)
            i_fd_list.model.append(rows[i])
        i_fd_list.currentIndex = 0
        i_fd_list.positionViewAtBeginning()
        i_main_cursor.refocus(i_fd_list)
    }
}
