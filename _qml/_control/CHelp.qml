import QtQuick 2.15

// The balloon-help tour: dims the window around a pulsing spotlight and walks through the
// main steps of watching an episode, one click per step.
Item {
    id: i_help
    objectName: "_HELP_"
    visible: false

    property real m_x: 0.5
    property real m_y: 0.5
    property real m_w: 0.1
    property color m_c: "#82000000"
    property int m_i: 0
    property alias m_t: i_help_text.text
    signal clicked()

    readonly property real m_side: m_w * width
    readonly property real m_cx: m_x * width
    readonly property real m_cy: m_y * height

    // Four bands around the spotlight square, and the square itself minus a circle.
    Rectangle { color: i_help.m_c; x: 0; y: 0; width: parent.width; height: Math.max(0, i_help.m_cy - i_help.m_side / 2) }
    Rectangle { color: i_help.m_c; x: 0; y: i_help.m_cy + i_help.m_side / 2; width: parent.width; height: Math.max(0, parent.height - y) }
    Rectangle { color: i_help.m_c; x: 0; y: i_help.m_cy - i_help.m_side / 2; width: Math.max(0, i_help.m_cx - i_help.m_side / 2); height: i_help.m_side }
    Rectangle { color: i_help.m_c; x: i_help.m_cx + i_help.m_side / 2; y: i_help.m_cy - i_help.m_side / 2; width: Math.max(0, parent.width - x); height: i_help.m_side }
    Canvas {
        id: i_help_hole
        x: i_help.m_cx - i_help.m_side / 2
        y: i_help.m_cy - i_help.m_side / 2
        width: Math.max(1, i_help.m_side)
        height: Math.max(1, i_help.m_side)
        onWidthChanged: requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = i_help.m_c
            ctx.fillRect(0, 0, width, height)
            ctx.globalCompositeOperation = "destination-out"
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI)
            ctx.fill()
        }
    }
    // The spotlight's rim: on a black part of the window the clear circle alone shows nothing.
    Rectangle {
        x: i_help.m_cx - width / 2
        y: i_help.m_cy - height / 2
        width: Math.max(i_help.m_side, i_help.width * 0.04)
        height: width
        radius: width / 2
        color: "transparent"
        border.width: Math.max(3, i_help.width / 300)
        border.color: i_main.m_mc
    }
    SequentialAnimation on m_w {
        running: i_help.visible
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 0.1; duration: 400; easing.type: Easing.OutCubic }
        NumberAnimation { from: 0.1; to: 0; duration: 400; easing.type: Easing.InCubic }
    }
    Rectangle {
        // The step's text on a dark backing, so it stays readable over banner titles.
        color: "#f0000000"
        border.width: 1
        border.color: i_main.m_mc
        radius: 8
        visible: i_help_text.text !== ""
        width: i_help_text.contentWidth + i_help_text.font.pixelSize * 1.2
        height: i_help_text.contentHeight + i_help_text.font.pixelSize * 0.6
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
    }
    Text {
        id: i_help_text
        anchors.fill: parent
        anchors.margins: parent.width * 0.05
        color: "white"
        font.bold: true
        font.pixelSize: Math.max(12, i_main.height / 14)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }
    MouseArea {
        anchors.fill: parent
        onClicked: i_help.clicked()
    }

    onClicked: next()
    onVisibleChanged: {
        if (visible) {
            m_i = 0
            next()
        }
    }

    readonly property var m_steps: [
        [function() { i_main_tab.m_currentIndex = 2 }, 0.419, 0.042, "프로그램 찾기"],
        [null, 0.5, 0.18, "프로그램 선택"],
        [function() { i_page_browse.clickCurrent() }, 0.25, 0.042, "프로그램 정보"],
        [null, 0.75, 0.61, "회차 선택"],
        [null, 0.833, 0.872, "회차 검색"],
        [function() { i_page_program.pressSearch() }, 0.22, 0.56, "파일 선택"],
        [null, 0.23, 0.83, "다운로드 시작"],
        [function() { if (i_main_busy.m_b_cancel.visible) i_main_busy.cancel() }, 0.725, 0.872, "즐겨찾기 등록"],
        [function() { i_main_tab.m_currentIndex = 5 }, 0.919, 0.03, "파일 관리 및 설정"],
        [null, 0.16, 1, "재생 위치 + 다운로드 진행상태"],
        [null, 0.362, 1, "현재 재생 중인 파일의 프로그램 정보 + 재생 화면"],
        [null, 0.638, 1, "전체 화면"],
        [null, 0.84, 1, "소리 크기"],
        [function() { i_main_tab.m_currentIndex = 0 }, 0.085, 0.03, "즐감하세요~"]
    ]

    function next() {
        if (m_i >= m_steps.length) {
            i_main_tab.m_currentIndex = 2
            visible = false
            return
        }
        var step = m_steps[m_i]
        if (step[0])
            step[0]()
        m_x = step[1]
        m_y = step[2]
        m_t = step[3]
        m_i += 1
    }
}
