import QtQuick 2.15
import QtQuick.Controls 2.15

// A list of rows. A long list must be crossed quickly by the wheel and by its bar: Qt's desktop
// limit of 2,500 px/s is about 20 banner rows a second. Each wheel notch flicks at a quarter of
// the limit, so the deceleration rises with it and one notch still moves about a row.
ListView {
    id: i_list
    clip: true
    model: ListModel {}
    maximumFlickVelocity: Math.max(2500, height * 12)
    flickDeceleration: Math.max(1500, maximumFlickVelocity * maximumFlickVelocity / 16 / (2 * Math.max(60, height / 5)))
    // A bar that can be dragged (or clicked above or below its handle) to any part of the list.
    ScrollBar.vertical: ScrollBar {
        objectName: "_LIST_BAR_"
        policy: i_list.contentHeight > i_list.height * 3 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        minimumSize: 0.06
    }
}
