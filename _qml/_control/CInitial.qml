import QtQuick 2.15

// The initial consonants of the browse page's search: a grid of keys big enough for a finger.
GridView {
    id: i_initial
    property var m_initials: []
    signal changed()
    clip: true
    interactive: false
    cellWidth: width / 4
    cellHeight: height / 5
    model: ListModel {
        Component.onCompleted: {
            var letters = ["ㄱ", "ㄴ", "ㄷ", "ㄹ", "ㅁ", "ㅂ", "ㅅ", "ㅇ", "ㅈ", "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ",
                           "ㄲ", "ㄸ", "ㅃ", "ㅆ", "ㅉ"]
            for (var i = 0; i < letters.length; ++i)
                append({ text: letters[i], checked: 0 })
        }
    }
    delegate: CItemBase {
        width: i_initial.cellWidth
        height: i_initial.cellHeight
        m_rect.border.width: 1
        m_rect.border.color: "#444444"
        Text {
            anchors.fill: parent
            text: model.text
            color: model.checked ? i_main.m_mc : "white"
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Math.max(16, Math.min(parent.width, parent.height) * 0.7)
        }
        onClicked: i_initial.pick(index)
    }
    function pick(index) {
        model.setProperty(index, "checked", 1)
        var list = m_initials.slice()
        list.push(model.get(index).text)
        m_initials = list
        changed()
    }
    function clear() {
        for (var i = 0; i < model.count; ++i)
            model.setProperty(i, "checked", 0)
        m_initials = []
        changed()
    }
    function deleteLast() {
        var list = m_initials.slice(0, Math.max(0, m_initials.length - 1))
        m_initials = list
        for (var i = 0; i < model.count; ++i)
            model.setProperty(i, "checked", list.indexOf(model.get(i).text) >= 0 ? 1 : 0)
        changed()
    }
}
