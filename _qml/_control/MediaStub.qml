import QtQuick 2.15

// Stands in for the media player until a real one is plugged in: same properties, no output.
Item {
    property url source: ""
    property int startPosition: 0
    property int position: 0
    property int duration: 0
    property int playbackState: 0
    property real volume: 1
    property bool fastSeek: true
    function play() {}
    function pause() {}
    function stop() {}
    function seek(pos) {}
}
