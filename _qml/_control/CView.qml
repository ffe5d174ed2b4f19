import QtQuick 2.15

// Page container: shows only the child at m_currentIndex.
Item {
    id: i_view
    property int m_currentIndex: -1
    property var m_currentItem: m_currentIndex >= 0 && m_currentIndex < children.length
                                ? children[m_currentIndex] : undefined
    onM_currentIndexChanged: update()
    onChildrenChanged: update()
    Component.onCompleted: update()
    function update() {
        for (var i = 0; i < children.length; ++i) {
            children[i].anchors.fill = i_view
            children[i].visible = (i === m_currentIndex)
        }
    }
}
