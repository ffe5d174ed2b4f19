.pragma library

// Display strings of the text keys the back end and the documents use. One language for now.
var lang = "ko"

var table = {
    "Buffering": { "ko": "버퍼링 중입니다" },
    "BufferingW": { "ko": "버퍼링" },
    "Cancel": { "ko": "취소" },
    "Close": { "ko": "닫기" },
    "Connecting": { "ko": "연결 중입니다" },
    "CorruptData": { "ko": "받은 데이터가 손상되어 다른 피어를 찾고 있습니다" },
    "DeleteFile?": { "ko": "파일을 삭제 하시겠습니까?" },
    "DeleteTorrent": { "ko": "(토렌트의 모든 파일이 함께 삭제됩니다)" },
    "DiskError": { "ko": "파일을 저장할 수 없습니다: " },
    "DataFolderReadOnly": { "ko": "데이터 폴더에 쓸 수 없습니다: " },
    "DiskDenied": { "ko": "저장 폴더에 쓸 권한이 없습니다" },
    "DiskFull": { "ko": "디스크 공간이 부족합니다" },
    "DiskIo": { "ko": "디스크를 읽거나 쓰는 중 오류가 났습니다" },
    "DiskNameTaken": { "ko": "같은 이름의 폴더나 파일이 이미 있습니다" },
    "DiskNameTooLong": { "ko": "파일 이름이 너무 깁니다" },
    "DiskReadOnly": { "ko": "읽기 전용 디스크입니다" },
    "E": { "ko": "회" },
    "Ended": { "ko": "방송이 끝났습니다" },
    "Opening": { "ko": "파일을 여는 중입니다" },
    "WaitingData": { "ko": "데이터를 받는 중입니다" },
    "BufferingTail": { "ko": "버퍼링 (파일 끝부분을 받는 중)" },
    "Exit": { "ko": "종료" },
    "FileInUse": { "ko": "파일이 사용중입니다" },
    "Initializing": { "ko": "초기화 중입니다" },
    "NewVersion?": { "ko": "새 버전이 존재합니다. 설치하시겠습니까?" },
    "NewVersionPackage": { "ko": "새 버전 %1이(가) 나왔습니다. 설치한 곳(패키지 관리자)에서 업데이트하세요." },
    "No": { "ko": "아니오" },
    "NoFile": { "ko": "파일이 없습니다" },
    "NoVideoFile": { "ko": "이 토렌트에는 재생할 수 있는 동영상 파일이 없습니다" },
    "NotWritable": { "ko": "사용권한이 없는 폴더입니다" },
    "OldCacheKept": { "ko": "이전 폴더의 파일은 그대로 남아 있습니다" },
    "Retry": { "ko": "다시 시도" },
    "RemotePair?": { "ko": "%1에서 채널 %2의 리모컨 연결을 요청합니다. 허용하시겠습니까?" },
    "Quit": { "ko": "ZEBO를 종료합니다" },
    "Quit?": { "ko": "ZEBO를 종료하시겠습니까?" },
    "Searching": { "ko": "검색 중입니다" },
    "SearchingAgain": { "ko": "재검색 중입니다" },
    "SelectFile": { "ko": "시청하실 파일을 선택해주세요" },
    "Yes": { "ko": "네" },
    "SU": { "ko": "일" },
    "MO": { "ko": "월" },
    "TU": { "ko": "화" },
    "WE": { "ko": "수" },
    "TH": { "ko": "목" },
    "FR": { "ko": "금" },
    "SA": { "ko": "토" }
}

// An unknown key throws: the caller stops and whatever it was about to show keeps its text.
function t(key) {
    return table[key][lang]
}
