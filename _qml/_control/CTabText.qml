import QtQuick 2.15

Text {
    color: "white"
    font.bold: true
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    font.pixelSize: Math.max(12, height * 0.5 * i_main.m_rtUp)
}
