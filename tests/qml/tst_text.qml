import QtQuick 2.15
import QtTest 1.15
import "qrc:/_qml/Translator.js" as T

TestCase {
    name: "TextKeys"

    function test_table_data() {
        return [
            { tag: "Buffering", s: "버퍼링 중입니다" }, { tag: "BufferingW", s: "버퍼링" },
            { tag: "Cancel", s: "취소" }, { tag: "Close", s: "닫기" },
            { tag: "Connecting", s: "연결 중입니다" }, { tag: "DeleteFile?", s: "파일을 삭제 하시겠습니까?" },
            { tag: "DiskError", s: "파일을 저장할 수 없습니다: " },
            { tag: "E", s: "회" }, { tag: "FileInUse", s: "파일이 사용중입니다" },
            { tag: "Initializing", s: "초기화 중입니다" },
            { tag: "NewVersion?", s: "새 버전이 존재합니다. 설치하시겠습니까?" },
            { tag: "NoFile", s: "파일이 없습니다" }, { tag: "NotWritable", s: "사용권한이 없는 폴더입니다" },
            { tag: "Quit", s: "ZEBO를 종료합니다" }, { tag: "Quit?", s: "ZEBO를 종료하시겠습니까?" },
            { tag: "Searching", s: "검색 중입니다" }, { tag: "SearchingAgain", s: "재검색 중입니다" },
            { tag: "SelectFile", s: "시청하실 파일을 선택해주세요" }, { tag: "Yes", s: "네" },
            { tag: "SU", s: "일" }, { tag: "MO", s: "월" }, { tag: "TU", s: "화" }, { tag: "WE", s: "수" },
            { tag: "TH", s: "목" }, { tag: "FR", s: "금" }, { tag: "SA", s: "토" }
        ]
    }
    function test_table(data) {
        compare(T.t(data.tag), data.s)
    }
    function test_unknownKeyThrows() {
        var threw = false
        try { T.t("NoSuchKey") } catch (e) { threw = true }
        verify(threw)
    }
}
