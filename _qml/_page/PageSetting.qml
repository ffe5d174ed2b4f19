import QtQuick 2.15
import QtQuick.Controls 2.15
import "../_control"

// Cache location and size, colour, zoom, remote-control mode, and the credit line.
Item {
    id: i_setting
    enabled: visible && !i_main_file_dialog.visible

    property real m_fontSize: height / 24
    property string m_updateTime: ""
    property alias m_b_location: i_setting_location
    property alias m_c_size: i_setting_size
    property alias m_c_color: i_setting_color
    property alias m_c_zoom: i_setting_zoom
    property alias m_c_remote: i_setting_remote

    readonly property var m_sizes: [1, 2, 5, 10, 20, 50, 100, 200, 400]
    // The size in use as the settings keep it (0 before any choice: the back end's 50).
    readonly property int m_size: i_main.m_settings.cacheSize > 0 ? i_main.m_settings.cacheSize : 50
    readonly property var m_colors: ["#ffff0000", "#ffff8c00", "#ffffff00", "#ff008000", "#ff0000ff", "#ff4b0082", "#ff800080"]
    readonly property var m_channels: [0, -1, -2, -3, 1, 2, 3]

    CColumn {
        x: parent.width * 0.06
        width: parent.width * 0.65
        height: parent.height
        m_ratio: i_main.m_et ? [1, 1, 1, 1, 1, 1, 1.2, 1, 1.2] : [1, 1, 1, 1, 1, 1, 5, 1, 2]
        Item {}
        CRow {
            m_ratio: [3, 7]
            CText { text: "캐시 위치 :"; m_textRatio: 0; font.pixelSize: Math.max(12, i_setting.m_fontSize * i_main.m_rtUp) }
            CButtonT {
                id: i_setting_location
                m_text: i_main.m_cacheLocation
                m_textControl.horizontalAlignment: Text.AlignRight
                m_textControl.elide: Text.ElideLeft
                m_textControl.rightPadding: width / 20
                m_textControl.font.bold: false
                m_textControl.m_textRatio: 0
                m_textControl.font.pixelSize: Math.max(12, i_setting.m_fontSize * i_main.m_rtUp)
                onClickFinished: i_setting.chooseLocation()
            }
        }
        CRow {
            m_ratio: [5, 5]
            CText { text: "캐시 용량 :"; m_textRatio: 0; font.pixelSize: Math.max(12, i_setting.m_fontSize * i_main.m_rtUp) }
            ComboBox {
                id: i_setting_size
                objectName: "_SETTING_SIZE_"
                model: i_setting.m_sizes.map(function(gb) { return gb + " 기가" })
                font.pixelSize: Math.max(12, i_setting.m_fontSize * i_main.m_rtUp)
                // From the size itself: an index kept from a shorter list would name another.
                currentIndex: i_setting.m_sizes.indexOf(i_setting.m_size)
                onCurrentIndexChanged: i_setting.sizeChanged(currentIndex)
            }
        }
        CRow {
            m_ratio: [5, 5]
            CText { text: "색상 :"; m_textRatio: 0; font.pixelSize: Math.max(12, i_setting.m_fontSize * i_main.m_rtUp) }
            ComboBox {
                id: i_setting_color
                objectName: "_SETTING_COLOR_"
                model: ["빨강", "주황", "노랑", "초록", "파랑", "남색", "보라"]
                font.pixelSize: Math.max(12, i_setting.m_fontSize * i_main.m_rtUp)
                currentIndex: i_main.m_settings.skinColorIndex
                delegate: ItemDelegate {
                    width: i_setting_color.width
                    text: modelData
                    font.pixelSize: Math.max(12, i_setting.m_fontSize * i_main.m_rtUp)
                    palette.text: i_setting.m_colors[index]
                    contentItem: Text { text: modelData; color: i_setting.m_colors[index]; font: parent.font }
                }
                onCurrentIndexChanged: i_setting.colorChanged(currentIndex)
            }
        }
        CRow {
            m_ratio: [5, 5]
            CText { text: "확대 :"; m_textRatio: 0; font.pixelSize: Math.max(12, i_setting.m_fontSize * i_main.m_rtUp) }
            ComboBox {
                id: i_setting_zoom
                objectName: "_SETTING_ZOOM_"
                model: ["사용안함", "사용함"]
                font.pixelSize: Math.max(12, i_setting.m_fontSize * i_main.m_rtUp)
                currentIndex: i_main.m_settings.zoomIndex
                onCurrentIndexChanged: i_setting.zoomChanged(currentIndex)
                onActivated: i_setting.nudge()
            }
        }
        CRow {
            m_ratio: [5, 5]
            CText { text: "리모콘 모드 :"; m_textRatio: 0; font.pixelSize: Math.max(12, i_setting.m_fontSize * i_main.m_rtUp) }
            ComboBox {
                id: i_setting_remote
                model: ["사용안함", "수신 1", "수신 2", "수신 3", "송신 1", "송신 2", "송신 3"]
                font.pixelSize: Math.max(12, i_setting.m_fontSize * i_main.m_rtUp)
                currentIndex: i_main.m_settings.remoteChannelIndex
                onCurrentIndexChanged: i_setting.remoteChanged(currentIndex)
            }
        }
        Item {}
        Text {
            id: i_setting_credit
            objectName: "_CREDIT_"
            color: "grey"
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Math.max(12, i_setting.m_fontSize * i_main.m_rtUp)
            text: "버전 " + i_main.m_version + "  ·  ZEBO, 한국 TV를 토렌트로\n"
                  + (i_setting.m_updateTime !== "" ? i_setting.m_updateTime + " / " : "") + "B001"
            function updateTime() {
                var now = new Date()
                i_setting.m_updateTime = now.getDate() + "." + now.getHours() + "." + now.getMinutes()
            }
        }
        Item {}
    }

    Timer {
        id: i_setting_nudge
        interval: 500
        onTriggered: i_main.height += 1
    }

    // The window's own folder browser on every platform: dark, Korean and sized like the rest
    // (the toolkit's fallback dialog is small, light and English).
    function chooseLocation() {
        i_main.command("update|fileDialog|" + i_main.m_cacheLocation)
        i_main_file_dialog.m_actionOk = "{setPathVideo}"
        i_main_file_dialog.visible = true
    }
    function sizeChanged(index) {
        if (index < 0)
            return
        if (m_sizes[index] === i_main.m_settings.cacheSize)
            return
        i_main.m_settings.cacheSize = m_sizes[index]
        i_main.command("set|cache|size|" + m_sizes[index])
    }
    function colorChanged(index) {
        if (index < 0)
            return
        i_main.m_settings.skinColorIndex = index
        i_main.m_mc = m_colors[index]
        i_main_tab.recolor()
    }
    function zoomChanged(index) {
        i_main.m_et = index === 1
        i_main.m_settings.zoomIndex = index
    }
    // Some layouts only settle after a resize: the window loses a pixel and gets it back.
    function nudge() {
        i_main.height -= 1
        i_setting_nudge.restart()
    }
    function remoteChanged(index) {
        if (index < 0)
            return
        var value = m_channels[index]
        i_main.m_settings.remoteChannel = value
        i_main.m_settings.remoteChannelIndex = index
        i_main.m_rm = value > 0
        i_main.command("remote|channel|" + value)
        if (i_main_player.m_isPlaying && i_main.m_rm)
            i_main_player.stopVideo()
    }
    function navTable(dy, tab) {
        return { t: [[tab, "l", 0, 1, -1, -2], [i_setting_location, "bf", 0, 0, -1, 2],
                     [i_setting_size, "c", 0, 0, 1, 3, "캐시 용량"], [i_setting_color, "c", 0, 0, 2, 4, "색상"],
                     [i_setting_zoom, "c", 0, 0, 3, 5, "확대"], [i_setting_remote, "c", 0, 0, 4, -2, "리모콘 모드"]],
                 s: dy < 0 ? 5 : 1 }
    }
}
