import QtQuick 2.15

// Lays out the children top to bottom in proportion to m_ratio.
Item {
    id: i_column
    property var m_ratio: []
    onWidthChanged: layout()
    onHeightChanged: layout()
    onChildrenChanged: layout()
    onM_ratioChanged: layout()
    Component.onCompleted: layout()
    function layout() {
        var sum = 0
        for (var i = 0; i < m_ratio.length; ++i)
            sum += m_ratio[i]
        if (sum === 0)
            return
        var y = 0
        for (var k = 0; k < children.length && k < m_ratio.length; ++k) {
            var h = height * m_ratio[k] / sum
            children[k].x = 0
            children[k].y = y
            children[k].width = width
            children[k].height = h
            y += h
        }
    }
}
