import QtQuick 2.15
import "../_control"
import "../Translator.js" as T

// The TV page: the picture, the episode being watched and its download status.
Rectangle {
    id: i_tv
    objectName: "_PAGE_TV_"
    color: "black"

    property alias m_center: i_tv_center
    property alias m_b_message: i_tv_message
    property alias m_b_upgrade: i_tv_upgrade

    CTextE {
        id: i_tv_center
        anchors.centerIn: parent
        width: parent.width
        height: parent.height * 0.08
        horizontalAlignment: Text.AlignHCenter
        opacity: 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        Timer {
            id: i_tv_center_timer
            interval: 2000
            onTriggered: i_tv_center.opacity = 0
        }
    }
    CText {
        id: i_tv_file
        objectName: "_FILE_NAME_"
        x: parent.width * 0.02
        y: parent.height * 0.12
        width: parent.width * 0.96
        height: parent.height * 0.04
        elide: Text.ElideMiddle
        visible: !i_main.m_cleanScreen
    }
    CText {
        id: i_tv_status
        objectName: "_TORRENT_STATUS_"
        x: parent.width * 0.02
        y: i_tv_file.y + i_tv_file.height
        width: parent.width * 0.96
        height: parent.height * 0.04
        color: "silver"
        visible: !i_main.m_cleanScreen
    }
    CText {
        id: i_tv_title
        objectName: "_TITLE_EPISODE_"
        x: parent.width * 0.02
        y: i_tv_status.y + i_tv_status.height
        width: parent.width * 0.96
        height: parent.height * 0.05
        visible: !i_main.m_cleanScreen
        function setText(title, episode) {
            text = episode === "" ? title : title + " " + episode + T.t("E")
        }
    }
    CText {
        id: i_tv_bottom
        x: parent.width * 0.02
        y: parent.height * 0.8
        width: parent.width * 0.96
        height: parent.height * 0.04
        color: i_main.m_mc
        visible: !i_main.m_cleanScreen
    }
    CButtonH {
        id: i_tv_message
        objectName: "_MESSAGE_"
        visible: false
        x: parent.width * 0.02
        y: parent.height * 0.86
        width: parent.width * 0.45
        height: parent.height * 0.06
        m_source: "qrc:/_img/message.svg"
        property string m_message: ""
        function set(text) {
            m_message = text
            m_text = text
            visible = text !== ""
        }
    }
    CButtonH {
        id: i_tv_upgrade
        objectName: "_UPGRADE_"
        visible: false
        x: parent.width * 0.53
        y: parent.height * 0.86
        width: parent.width * 0.45
        height: parent.height * 0.06
        m_source: "qrc:/_img/feedback.svg"
        property string m_version: ""
        function set(version) {
            m_version = version
            m_text = "ZEBO " + version
            visible = version !== ""
        }
        onClickFinished: {
            i_main.command("busy|setTextA|_NewVersion?_")
            i_main.command("busy|setTextB|" + m_version)
            i_main.command("busy|setImage|feedback.svg")
            i_main.command("busy|start|okcancel")
            i_main.command("busy|setActionOk|upgrade")
        }
    }

    function navTable(dy) {
        return { t: [[i_tv_message, "bf", 1, 1, -1, -2], [i_tv_upgrade, "bf", 0, 0, -1, -2]], s: 0 }
    }
    // Clean screen slides the bars out; the bars animate only for this change.
    function clean(on) {
        if (i_main.m_cleanScreen === on)
            return
        i_main_tab.m_animate = true
        i_main_player.m_animate = true
        i_main.m_cleanScreen = on
    }
    // Shows a short text in the centre of the picture; "_Key" texts are shown in Korean.
    function text(s) {
        s = String(s)
        i_tv_center.text = (s.length > 1 && s.charAt(0) === "_") ? T.t(s.substring(1)) : s
        i_tv_center.opacity = 1
        i_tv_center_timer.restart()
    }
    function message(a, b) {
        i_tv_bottom.text = String(a) + (b !== undefined && b !== "" ? " " + b : "")
    }
    function eject() {
        i_tv_file.text = ""
        i_tv_status.text = ""
        i_tv_title.text = ""
        i_tv_bottom.text = ""
    }
}
