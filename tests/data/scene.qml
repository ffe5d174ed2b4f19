import QtQuick 2.15

// A stand-in root for the back end: the main window's signals and properties, and objects
// that log every call the back end makes on them.
Item {
    id: root
    objectName: "_MAIN_"
    signal command(string line)
    signal removeWait()
    property string m_version: ""
    property string m_pathData: ""
    property string m_cacheLocation: ""
    property var m_log: []

    function record(text) { var l = m_log; l.push(text); m_log = l }

    Item {
        objectName: "_BUSY_"
        function start(mode) { root.record("start:" + mode) }
        function stop() { root.record("stop") }
        function clearList() { root.record("clearList") }
        function setTextA(t) {
            root.record("setTextA:" + t + ":" + typeof t)
            if (t === "emit")
                root.command("busy|setTextB|fromHandler")
        }
        function setTextB(t) { root.record("setTextB:" + t) }
        function setActionOk(t) { root.record("setActionOk:" + t) }
        function setActionCancel(t) { root.record("setActionCancel:" + t) }
        // no setImage: a call to it must pass quietly
    }

    Item {
        Item {
            objectName: "_TWICE_"
            property string which: "deep first"
        }
    }
    Item {
        objectName: "_TWICE_"
        property string which: "later"
    }

    Item {
        objectName: "_MAIN_TAB_"
        property int m_currentIndex: 3
    }

    Item {
        objectName: "_UPGRADE_"
        function set(v) { root.record("upgrade:" + v) }
    }

    Item {
        objectName: "_MESSAGE_"
        function set(v) { root.record("message:" + v) }
    }
    Item {
        objectName: "_CREDIT_"
        function updateTime() { root.record("credit") }
    }
    Item {
        objectName: "_PAGE_BROWSE_"
        function update(json) { root.record("browse:" + JSON.parse(json).length) }
    }
    Item {
        objectName: "_PAGE_PROGRAM_"
        property string m_id: "x"
        function update(json, episode) { root.record("program:" + JSON.parse(json).id + ":" + episode) }
    }
    Item {
        objectName: "_PLAYER_"
        property string m_id: "x"
        function playVideo(param) { root.record("playVideo:" + param) }
        function stopVideo() { root.record("stopVideo") }
        function setFiles(rows, indexes, current) {}
        function setNeighbours(neighbours) {}
    }
    Item {
        objectName: "_POSITION_"
        property real m_value: 0.5
        property real m_value2: 0.5
    }
    Item {
        objectName: "_PAGE_TV_"
        function eject() { root.record("tvEject") }
        function message(a, b) { root.record("tvMessage:" + a + b) }
    }
    Item {
        objectName: "_PAGE_HISTORY_"
        function update(text) { root.record("history:" + text) }
        function setSeek(hash, ms, duration) {}
    }
    Item {
        objectName: "_PAGE_FAVORITE_"
        function update() { root.record("favorite") }
    }
    Item {
        objectName: "_PAGE_CACHE_"
        function update(json) { root.record("cache:" + json) }
        function add(path, name, hash, inside) { root.record("cacheAdd:" + name + ":" + hash) }
        function del(hash) { root.record("del:" + hash) }
    }
    Item {
        objectName: "_FILE_DIALOG_"
        function update(json) { root.record("files:" + json) }
        function setPath(path, writable) { root.record("path:" + path + ":" + writable) }
    }

    Item {
        objectName: "_HELP_"
        visible: false
    }
}
