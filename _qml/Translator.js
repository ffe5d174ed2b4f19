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

// Languages by their ISO 639 codes, the 2-letter ones and the 3-letter ones (bibliographic and
// terminological forms alike), as files name their tracks.
var languages = {
    "ko": "한국어", "kor": "한국어",
    "en": "영어", "eng": "영어",
    "ja": "일본어", "jpn": "일본어",
    "zh": "중국어", "zho": "중국어", "chi": "중국어",
    "fr": "프랑스어", "fra": "프랑스어", "fre": "프랑스어",
    "de": "독일어", "deu": "독일어", "ger": "독일어",
    "es": "스페인어", "spa": "스페인어",
    "it": "이탈리아어", "ita": "이탈리아어",
    "pt": "포르투갈어", "por": "포르투갈어",
    "ru": "러시아어", "rus": "러시아어",
    "vi": "베트남어", "vie": "베트남어",
    "th": "태국어", "tha": "태국어",
    "id": "인도네시아어", "ind": "인도네시아어",
    "ms": "말레이어", "msa": "말레이어", "may": "말레이어",
    "ar": "아랍어", "ara": "아랍어",
    "hi": "힌디어", "hin": "힌디어",
    "tr": "터키어", "tur": "터키어",
    "nl": "네덜란드어", "nld": "네덜란드어", "dut": "네덜란드어",
    "pl": "폴란드어", "pol": "폴란드어",
    "sv": "스웨덴어", "swe": "스웨덴어",
    "tl": "타갈로그어", "tgl": "타갈로그어", "fil": "필리핀어",
    "mn": "몽골어", "mon": "몽골어",
    "und": "", "zxx": "", "mis": "", "mul": ""
}
var languageTexts = {
    "Track": { "ko": "트랙 %1" },
    "FromFile": { "ko": "%1 (파일)" },
    "SubtitleFile": { "ko": "자막 파일" },
    "Subtitles": { "ko": "자막" },
    "Audio": { "ko": "음성" }
}
for (var k in languageTexts)
    table[k] = languageTexts[k]

// The language a code names, in the display language; the code itself when unknown ("" for
// "undetermined" and the like). A region ("pt-BR", "zh_TW") does not change the name.
function language(code) {
    var c = String(code || "").toLowerCase().split(/[-_]/)[0]
    if (languages.hasOwnProperty(c))
        return languages[c]
    return String(code || "")
}

// An unknown key throws: the caller stops and whatever it was about to show keeps its text.
function t(key) {
    return table[key][lang]
}
