import QtQuick 2.15

// A small list that opens over the player bar: the rows to choose from (tracks, speeds), chosen
// with the mouse or with Up / Down and Return. The row in use is drawn in the skin colour, the
// keyboard's row framed. The keys stop at either end: a wrap from the last row onto the first
// would land on what the first row does (자막 없음) after one Down too many.
Rectangle {
    id: i_choice
    property var m_rows: []
    property int m_current: -1
    property int m_focus: 0
    readonly property real m_rowHeight: Math.max(30, i_main.height / 22)
    // The widest row's text; the rows take the list's width, so it is not theirs to give.
    property real m_textWidth: 0
    // A heading above the rows (what is being chosen); none when empty.
    property string m_title: ""
    readonly property real m_titleHeight: m_title !== "" ? m_rowHeight : 0
    signal chosen(int index)

    visible: false
    width: Math.max(i_main.width * 0.18, m_textWidth + m_rowHeight, i_choice_title.implicitWidth + m_rowHeight)
    height: m_titleHeight + m_rows.length * m_rowHeight + m_rowHeight / 3
    // Opaque: the list may lie over a playing picture and its subtitles.
    color: "#ff101010"
    radius: 5
    border.width: 1
    border.color: "#555555"

    Text {
        id: i_choice_title
        objectName: "_CHOICE_TITLE_"
        visible: i_choice.m_title !== ""
        x: i_choice.m_rowHeight / 6 + i_choice.m_rowHeight / 4
        y: i_choice.m_rowHeight / 6
        height: i_choice.m_titleHeight
        verticalAlignment: Text.AlignVCenter
        text: i_choice.m_title
        color: "#aaaaaa"
        font.bold: true
        font.pixelSize: Math.max(14, i_choice.m_rowHeight * 0.5)
    }
    Column {
        id: i_choice_column
        x: i_choice.m_rowHeight / 6
        y: i_choice.m_rowHeight / 6 + i_choice.m_titleHeight
        Repeater {
            model: i_choice.m_rows
            Rectangle {
                objectName: "_CHOICE_ROW_"
                width: i_choice.width - i_choice.m_rowHeight / 3
                height: i_choice.m_rowHeight
                radius: 3
                color: i_choice_mouse.containsMouse ? "#333333" : "transparent"
                border.width: index === i_choice.m_focus ? 1 : 0
                border.color: "white"
                Text {
                    id: i_choice_text
                    anchors.verticalCenter: parent.verticalCenter
                    x: i_choice.m_rowHeight / 4
                    text: modelData
                    color: index === i_choice.m_current ? i_main.m_mc : "white"
                    font.bold: index === i_choice.m_current
                    font.pixelSize: Math.max(14, i_choice.m_rowHeight * 0.5)
                    onImplicitWidthChanged: i_choice.m_textWidth = Math.max(i_choice.m_textWidth, implicitWidth)
                    Component.onCompleted: i_choice.m_textWidth = Math.max(i_choice.m_textWidth, implicitWidth)
                }
                MouseArea {
                    id: i_choice_mouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: i_choice.choose(index)
                }
            }
        }
    }

    function open(rows, current) {
        m_textWidth = 0
        m_rows = rows
        m_current = current
        m_focus = Math.max(0, current)
        visible = rows.length > 0
    }
    function close() {
        visible = false
    }
    function move(d) {
        if (m_rows.length > 0)
            m_focus = Math.max(0, Math.min(m_rows.length - 1, m_focus + d))
    }
    function choose(index) {
        visible = false
        if (index >= 0 && index < m_rows.length)
            chosen(index)
    }
}
