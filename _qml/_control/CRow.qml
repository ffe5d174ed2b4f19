import QtQuick 2.15

// Lays out the children left to right in proportion to m_ratio.
Item {
    id: i_row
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
        var x = 0
        for (var k = 0; k < children.length && k < m_ratio.length; ++k) {
            var w = width * m_ratio[k] / sum
            children[k].x = x
            children[k].y = 0
            children[k].width = w
            children[k].height = height
            x += w
        }
    }
}
