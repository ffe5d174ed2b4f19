import QtQuick 2.15
import QtQuick.Controls 2.15
import "../_control"

// How to use ZEBO, and the balloon-help tour again.
Item {
    id: i_help_page

    property alias m_b_help: i_help_button

    CColumn {
        width: parent.width * 0.965
        height: parent.height
        m_ratio: i_main.m_et ? [1, 8, 1, 64, 1] : [1, 6, 1, 64, 1]
        Item {}
        CButtonT {
            id: i_help_button
            m_text: "풍선 도움말 다시보기"
            m_rect.border.width: 1
            m_rect.border.color: i_main.m_mc
            onClickFinished: i_main_help.visible = true
        }
        Item {}
        Rectangle {
            color: "black"
            radius: 5
            border.width: 1
            border.color: "#555555"
            Flickable {
                id: i_help_flick
                anchors.fill: parent
                anchors.margins: parent.width * 0.02
                clip: true
                contentWidth: width
                contentHeight: i_help_text.paintedHeight
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                // Always shown while there is more below: the page is longer than most windows.
                ScrollIndicator.vertical: ScrollIndicator {
                    active: i_help_flick.contentHeight > i_help_flick.height
                    contentItem: Rectangle {
                        implicitWidth: 4
                        radius: 2
                        color: i_main.m_mc
                    }
                }
                Text {
                    id: i_help_text
                    width: i_help_flick.width
                    color: "white"
                    textFormat: Text.RichText
                    wrapMode: Text.WordWrap
                    lineHeight: 1.5
                    font.pixelSize: Math.max(14, i_main.height / (i_main.m_et ? 26 : 36))
                    Component.onCompleted: text = [
                        "<b>- 사용팁 -</b><ul>",
                        "<li>프로그램 탭에서 원하시는 회차를 선택하신 후 바로 보기 또는 검색 버튼을 눌러주세요.</li>",
                        "<li>검색 버튼을 누르신 후 검색 결과에서 원하시는 파일을 선택하시면 버퍼링 후 재생됩니다.</li>",
                        "<li>바로 보기 버튼을 누르시면 위에 과정이 자동으로 진행됩니다.</li>",
                        "<li>재생 중 데이터가 모자라면 화면에 \"데이터를 받는 중입니다\"가 표시되고, 받는 대로 이어서 재생됩니다.</li>",
                        "<li>프로그램 시작 후 초기화 상태에서 다음으로 진행이 안 될 경우 껐다가 다시 켜주세요.</li></ul><br>",
                        "<b>- 단축키 (데스크톱만 해당) -</b><ul>",
                        "<li>1, V : TV</li>",
                        "<li>2, P : 프로그램</li>",
                        "<li>3, S : 찾기</li>",
                        "<li>4 : 즐겨찾기</li>",
                        "<li>5, H : 시청기록</li>",
                        "<li>6, T : 도구</li>",
                        "<li>방향키 : 탭, 목록, 버튼 사이로 커서 이동 (처음 누르면 커서 표시)</li>",
                        "<li>Return, 키패드 Enter : 커서가 있는 곳 누르기 (회차에서는 바로보기, 캐시 목록에서는 재생)</li>",
                        "<li>Backspace, Esc : 한 단계 뒤로 (알림창, 화면, 탭, 종료 순서)</li>",
                        "<li>Page Up, Page Down : 목록을 한 화면씩</li>",
                        "<li>Home, End : 목록의 처음과 끝</li>",
                        "<li>찾기의 가나다순 목록에서 오른쪽 방향키 : 첫 글자 줄 (ㄱ ~ ㅎ, A). 위/아래로 고르면 그 글자로 시작하는 프로그램으로 이동, Return으로 목록에 돌아가기</li>",
                        "<li>알림창의 Tab : 버튼 이동 (알림창이 열려 있으면 다른 키는 듣지 않습니다)</li>",
                        "<li>F, F11, 화면 두 번 클릭 : 전체화면 켜고 끄기 (Esc : 전체화면 끝내기)</li>",
                        "<li>스페이스, 재생/일시정지 키 : 재생, 일시정지</li>",
                        "<li>재생 중인 TV 화면의 왼쪽/오른쪽 방향키 : 이전/이후 10초</li>",
                        "<li>재생 중인 TV 화면의 위쪽/아래쪽 방향키 : 소리 크게/작게</li>",
                        "<li>재생 중인 TV 화면의 Return : 재생 막대로 커서 이동 (Backspace : 화면으로 돌아가기)</li>",
                        "<li>화면 위 마우스 휠 : 소리 크게, 작게</li>",
                        "<li>M : 소리 끄고 켜기</li>",
                        "<li>[, ] : 재생 속도 느리게, 빠르게 (0.5배 ~ 2배)</li>",
                        "<li>C : 자막 목록 (자막 없음, 자막 고르기)</li>",
                        "<li>A : 음성 목록 (음성 고르기)</li>",
                        "<li>재생 막대의 폴더 버튼 : 토렌트에 영상 파일이 여럿이면 파일 목록 (고른 파일만 받습니다)</li>",
                        "<li>시청기록의 Return, 클릭 : 멈춘 곳부터 이어보기 (막대는 본 만큼)</li>",
                        "<li>시청기록의 I, 프로그램 버튼 : 그 회차의 프로그램 화면</li>",
                        "<li>회차가 끝나면 다음 회를 10초 뒤 재생 (Esc, Backspace, 취소 : 그만두기)</li>",
                        "<li>목록의 위쪽/아래쪽 방향키, Return : 고르기, Esc : 닫기</li></ul>"
                    ].join("")
                }
            }
        }
        Item {}
    }

    function navTable(dy, tab) {
        return { t: [[tab, "l", 0, 1, -1, -2], [i_help_button, "bf", 0, 0, -1, -2]], s: 1 }
    }
}
