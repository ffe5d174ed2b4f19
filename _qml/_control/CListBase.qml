import QtQuick 2.15
import QtQuick.Controls 2.15

ListView {
    clip: true
    model: ListModel {}
    ScrollIndicator.vertical: ScrollIndicator {}
}
