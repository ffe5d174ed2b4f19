import QtQuick 2.15

Text {
    property real m_textRatio: 0.42
    color: "white"
    font.bold: true
    verticalAlignment: Text.AlignVCenter
    font.pixelSize: Math.max(12, height * m_textRatio * i_main.m_rtUp)
}
