import QtQuick 2.15
import QtQuick.Window 2.15

Window {
    id: i_main
    objectName: "_MAIN_"
    visible: true
    width: 1280
    height: 720
    color: "black"
    title: "ZEBO"

    signal command(string line)
    signal removeWait()

    property string m_version: ""
    property string m_pathData: ""
    property string m_cacheLocation: ""

    Text {
        anchors.centerIn: parent
        color: "white"
        text: "ZEBO " + i_main.m_version
    }
}
