import QtQuick 2.15
import QtTest 1.15

// The programme, browse, favourites, history and tools pages of the real window, on a small
// catalogue.
TestCase {
    name: "Pages"
    when: windowShown

    property var win
    property var program
    property var browse
    property var favorite
    property var history
    property var cache

    SignalSpy { id: commands; signalName: "command" }

    function day(offset) {
        var d = new Date()
        d.setDate(d.getDate() - offset)
        function two(n) { return n < 10 ? "0" + n : "" + n }
        return d.getFullYear() + "-" + two(d.getMonth() + 1) + "-" + two(d.getDate())
    }
    function catalogue() {
        return [
            { id: "a", title: "가온 세상", genre: "예능", rating: "", begin: day(27), end: "", time: "21:00",
              episode: { "2018.07.14": "1", "2018.07.15": "2" }, hash: { "2018.07.14": ["0720|x|f"] } },
            { id: "b", title: "나중 이야기", genre: "드라마", rating: "9.5", begin: day(28), end: "2020-01-01",
              time: "20:00", episode: { "2018.07.15": "5|6" }, synopsis: { "2018.07.15": "다섯|여섯" } },
            { id: "c", title: "강아지 시사", genre: "시사", rating: "3", begin: day(400), end: "", time: "23:00",
              episode: { "2018.07.16": "7" }, hash: { "2018.07.16": ["0720|y|g"] } }
        ]
    }
    function initTestCase() {
        var component = Qt.createComponent("qrc:/_qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        win = component.createObject(null)
        program = findChild(win, "_PAGE_PROGRAM_")
        browse = findChild(win, "_PAGE_BROWSE_")
        favorite = findChild(win, "_PAGE_FAVORITE_")
        history = findChild(win, "_PAGE_HISTORY_")
        cache = findChild(win, "_PAGE_CACHE_")
        commands.target = win
    }
    function cleanupTestCase() { win.destroy() }
    function init() {
        history.update("")
        browse.update(JSON.stringify(catalogue()))
        commands.clear()
    }

    function test_time_data() {
        return [
            { tag: "00:10", time: "00:10", shown: " 오전 00:10" },
            { tag: "09:40", time: "09:40", shown: " 오전 09:40" },
            { tag: "12:30", time: "12:30", shown: " 오후 12:30" },
            { tag: "23:05", time: "23:05", shown: " 오후 11:05" },
            { tag: "25:10", time: "25:10", shown: " 오전 01:10" }
        ]
    }
    function test_time(data) {
        compare(program.timeText(data.time), data.shown)
    }
    function test_facts() {
        compare(program.days(["월", "화"]), "월~화")
        compare(program.days("일"), "일")
        compare(program.period({ begin: "2018-07-01", end: "" }), "18-07-01~")
        program.update(JSON.stringify({ id: "b", title: "나중 이야기", rating: "", episode: {} }), "")
        compare(program.factText(4), "-")
        compare(program.m_id, "b")
    }

    function test_episodeRows() {
        program.update(JSON.stringify(catalogue()[1]), "nothing")
        var list = program.m_l_episode
        compare(list.count, 2)
        compare(list.model.get(0).episode, "6")
        compare(list.model.get(0).synopsis, "여섯")
        compare(list.model.get(1).synopsis, "다섯")
        compare(list.model.get(0).text, "07.15 일 / 6회")
        compare(list.currentIndex, 0)
        compare(program.m_t_synopsis.text, "여섯")
        program.update(JSON.stringify(catalogue()[1]), "5")
        compare(list.currentIndex, 1)
    }
    // The synopsis breaks its lines between words, never inside one: words that fit a line
    // alone but not two to a line take a line each.
    TextMetrics { id: syllable; text: "가" }
    function test_synopsisWrapsAtWords() {
        var text = program.m_t_synopsis
        program.update(JSON.stringify(catalogue()[1]), "nothing")
        syllable.font = text.font
        var capacity = Math.floor(text.width / syllable.advanceWidth)
        verify(capacity >= 6, "room for " + capacity + " syllables")
        var word = ""
        for (var i = 0; i < Math.ceil(capacity * 0.6); ++i)
            word += "가나다라마바사아자차카타파하"[i % 14]
        text.text = [word, word, word, word].join(" ")
        tryCompare(text, "lineCount", 4)
    }
    function test_watchNowAndSearchLines() {
        program.update(JSON.stringify(catalogue()[0]), "1")
        program.m_b_show.clickFinished()
        program.m_b_search.clickFinished()
        compare(commands.signalArguments.map(function(a) { return a[0] }),
                ["search|start|a|1|2018.07.14|1", "search|start|a|1|2018.07.14|0"])
    }

    function test_categories() {
        var tab = browse.m_tab
        function ids() {
            var out = []
            for (var i = 0; i < browse.m_list.count; ++i)
                out.push(browse.m_list.model.get(i).id)
            return out
        }
        tab.currentIndex = 9   // new: begun fewer than 28 days ago
        compare(ids(), ["a"])
        tab.currentIndex = 10  // finished
        compare(ids(), ["b"])
        tab.currentIndex = 1   // by rating
        compare(ids(), ["b", "c", "a"])
        // An unknown rating sorts as zero and shows as "-", not as a rating of 0%.
        compare(browse.m_list.model.get(2).text, "-")
        tab.currentIndex = 0   // by update: the newest episode first, then the later air time
        compare(ids(), ["c", "a", "b"])
        compare(browse.m_list.model.get(0).text, "18.07.16")
        tab.currentIndex = 11
        compare(ids(), [])
        browse.filter(["ㄱ", "ㅅ"])
        compare(ids(), ["c", "a"]) // newest first, as every category lists
        browse.filter(["ㅅ", "ㄱ"])
        compare(ids(), [])
        browse.filter(["ㄱ", "ㅅ"])
        browse.filter([])
        compare(ids(), [])
        tab.currentIndex = 2   // by title: 가온, 강아지, 나중
        compare(ids(), ["a", "c", "b"])
        // "NEW!" only on a programme still on air: b has ended.
        tab.currentIndex = 0
        compare(browse.m_list.model.get(2).id, "b")
        compare(browse.m_list.model.get(2).hasNew, false)
        compare(browse.m_list.model.get(0).hasNew, true)
    }

    function test_favourites() {
        var settings = win.m_settings
        settings.favorite = ["c", "gone"]
        favorite.update()
        compare(Array.prototype.slice.call(settings.favorite), ["c"])
        compare(favorite.m_list.count, 1)
        favorite.toggle("a")
        favorite.toggle("a")
        compare(Array.prototype.slice.call(settings.favorite), ["c"])
        favorite.toggle("b")
        compare(favorite.m_list.count, 2)
        // By title: 강아지 시사 before 나중 이야기.
        compare(favorite.m_list.model.get(0).id, "c")
        // An empty page says so and how to fill it; a listed one does not.
        win.visible = true
        win.showTab(3)
        var empty = findChild(favorite, "_FAVORITE_EMPTY_")
        verify(!empty.visible)
        favorite.toggle("b")
        favorite.toggle("c")
        compare(favorite.m_list.count, 0)
        verify(empty.visible)
    }

    function test_history() {
        history.update("a\t1\th1\t2018-07-14\t10:00:00\t0\t/f1\tA\n" +
                       "b\t5\th2\t2018-07-15\t10:00:00\t0\t/f2\tB\n" +
                       "c\t7\th3\t2018-07-16\t10:00:00\t0\t/f3\tC\n")
        compare(history.m_list.count, 3)
        compare(history.m_list.model.get(0).hash, "h3")
        compare(history.m_list.model.get(0).date, "18-07-16")
        history.add("a\t1\th1\t2018-07-14\t11:00:00\t0\t/f1\tA", "1")
        compare(history.m_list.count, 3)
        compare(history.m_list.model.get(0).hash, "h1")
        verify(history.watched("b", "5"))
        verify(!history.watched("b", "6"))
    }

    // The row's bar: the stored position over the stored length, kept up as positions are
    // logged; a record without a length (written before lengths were kept) shows none.
    function test_watched_bar_data() {
        return [
            { tag: "a quarter", line: "a\t1\th1\t2018-07-14\t10:00:00\t15000\t/f1\tA\t60000", fraction: 0.25 },
            { tag: "three quarters", line: "a\t1\th1\t2018-07-14\t10:00:00\t45000\t/f1\tA\t60000", fraction: 0.75 },
            { tag: "no length", line: "a\t1\th1\t2018-07-14\t10:00:00\t45000\t/f1\tA", fraction: 0 }
        ]
    }
    function test_watched_bar(data) {
        history.update(data.line)
        var row = history.m_list.itemAtIndex(0)
        verify(row)
        var track = findChild(row, "_HISTORY_TRACK_")
        var bar = findChild(row, "_HISTORY_WATCHED_")
        verify(track.width > 0)
        fuzzyCompare(bar.width / track.width, data.fraction, 0.01)
        history.setSeek("h1", "30000", "60000")
        fuzzyCompare(bar.width / track.width, 0.5, 0.01)
    }
    // Return or a click on a row resumes the episode; the programme page is the row's second
    // choice.
    function test_history_row() {
        history.update("b\t5\th2\t2018-07-15\t10:00:00\t9000\t/f2\tB\t60000")
        history.m_list.itemAtIndex(0).clicked()
        compare(commands.signalArguments[commands.count - 1][0], "que|h2|0")
        history.showProgram()
        compare(commands.signalArguments[commands.count - 1][0], "update|program|b|5")
    }

    function test_cache() {
        cache.update(JSON.stringify([{ filePath: "/a", fileName: "a", hash: "1" }, { filePath: "/b", fileName: "b", hash: "2" },
                                     { filePath: "/c", fileName: "c", hash: "3" }]))
        cache.m_list.currentIndex = 2
        cache.update(JSON.stringify([{ filePath: "/a", fileName: "a", hash: "1" }, { filePath: "/b", fileName: "b", hash: "2" }]))
        compare(cache.m_list.currentIndex, 1)
        cache.add("/x/\"q\"\\.mp4", "\"q\"\\.mp4", "4")
        compare(cache.m_list.model.get(0).filePath, "/x/\"q\"\\.mp4")
        compare(cache.m_list.currentIndex, 0)
        cache.del("2")
        compare(cache.m_list.count, 2)
        commands.clear()
        cache.m_b_delete.clickFinished()
        compare(commands.signalArguments.map(function(a) { return a[0] }),
                ["busy|setImage|delete_forever.svg", "busy|setTextA|_DeleteFile?_",
                 "busy|setTextB|\"q\"\\.mp4 (토렌트의 모든 파일이 함께 삭제됩니다)",
                 "busy|setActionOk|delete;cache;4", "busy|start|okcancel"])
        commands.clear()
        cache.m_b_play.clickFinished()
        compare(commands.signalArguments[0][0], "que|4|0")
        // One episode of a season goes alone, by its path inside the torrent.
        cache.update(JSON.stringify([{ filePath: "/t/5/s/E01;^|.mp4", fileName: "E01;^|.mp4", hash: "5", inside: "s/E01;^|.mp4" },
                                     { filePath: "/t/5/s/E02.mp4", fileName: "E02.mp4", hash: "5", inside: "s/E02.mp4" }]))
        cache.m_list.currentIndex = 0
        commands.clear()
        cache.m_b_delete.clickFinished()
        compare(commands.signalArguments[2][0], "busy|setTextB|E01;^|.mp4")
        compare(commands.signalArguments[3][0], "busy|setActionOk|delete;file;5;s%2FE01%3B%5E%7C.mp4")
    }

    function test_remoteMode() {
        var credit = findChild(win, "_CREDIT_")
        var setting = credit.parent.parent
        setting.remoteChanged(4)
        verify(win.m_rm)
        compare(commands.signalArguments[commands.count - 1][0], "remote|channel|1")
        compare(win.m_settings.remoteChannel, 1)
        setting.remoteChanged(0)
        verify(!win.m_rm)
    }
}
