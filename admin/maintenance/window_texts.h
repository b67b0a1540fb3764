#pragma once
// The words and measures of the maintenance windows, as data: the windows show them and the
// logic and the tests use the same texts. All UTF-8; text that reaches a message box or the
// daily log is converted to cp949 there.

#include <array>
#include <string_view>

#include "admin/maintenance/maintenance_grid.h"

namespace kovo::admin {

// Shared by the maintenance windows.
inline constexpr std::string_view kConfirmTitle = "확인";
inline constexpr std::string_view kFromLabel = "부터";
inline constexpr std::string_view kToLabel = "까지";
inline constexpr std::string_view kPeriodLabel = "기 간  설 정";
inline constexpr std::string_view kCloseButton = "닫 기";
inline constexpr std::string_view kSaveButton = "저 장";
inline constexpr std::string_view kCancelButton = "취 소";
inline constexpr std::string_view kSaved = "정상적으로 처리되었습니다.";
inline constexpr std::string_view kNotSaved = "정상적으로 처리되지 않았습니다.";
inline constexpr std::string_view kCancelled = "취소되었습니다.";
inline constexpr std::string_view kNotCancelled = "취소되지 않았습니다.";
inline constexpr int kDateWindowWidth = 400;

// The backup window (Tfrm_backupdata) and the restore window (Tfrm_restoredata).
struct CopyWindowTexts {
  std::string_view caption;
  std::string_view groupLabel;
  std::array<std::string_view, 2> runButton;  // two lines
  std::array<GridColumn, 3> columns;
  bool hasSaveAndCancel;
  std::string_view runQuestion;
  std::string_view deleteQuestion;
  std::string_view started;        // column 1 while a table is copied
  std::string_view done;           // the table's every row was copied
  std::string_view checkLog;       // at least one row failed; see the daily log
  std::string_view deleteFailure;  // + table + " " + From + " 부터 " + To + " 까지"
  std::string_view openFailure;    // the backup database cannot be opened ("" none)
  std::string_view copyProgress;   // daily-log progress lines: + table + " done / to do"
  std::string_view deleteProgress;
};

inline constexpr std::array<std::string_view, 4> kCopyGroupNames = {"환경설정 자료", "이체 자료",
                                                                    "통지 자료", "기타 조회 자료"};

inline constexpr CopyWindowTexts kBackupWindowTexts{
    .caption = "자료백업",
    .groupLabel = "백업자료 선택",
    .runButton = {"자 료", "백 업"},
    .columns = {{{"테이블", 126}, {"처리결과", 115}, {"비고", 136}}},
    .hasSaveAndCancel = false,
    .runQuestion = "해당 자료를 백업하시겠습니까?",
    .deleteQuestion =
        "해당 자료를 백업한 후 이전 자료를 삭제하시겠습니까?\r[확인] 버튼을 click "
        "하면 해당 자료가 삭제되며\r프로그램에 나타나지 않게됩니다.",
    .started = "백업시작",
    .done = "백업완료",
    .checkLog = "백업로그확인",
    .deleteFailure = "백업자료 삭제 오류 : ",
    .openFailure = "백업 데이타베이스 설정을 왁인하세요",
    .copyProgress = "백업 진행 : ",
    .deleteProgress = "백업자료 삭제 진행 : ",
};

inline constexpr CopyWindowTexts kRestoreWindowTexts{
    .caption = "자료 복구",
    .groupLabel = "복구자료 선택",
    .runButton = {"자 료", "복 구"},
    .columns = {{{"테이블", 126}, {"처리결과", 119}, {"비고", 132}}},
    .hasSaveAndCancel = true,
    .runQuestion = "해당 자료를 복구하시겠습니까?",
    .deleteQuestion =
        "해당 자료를 복구한 후 이전 자료를 삭제하시겠습니까?\r[확인] 버튼을 click "
        "하면 해당 자료가 삭제되며\r프로그램에 나타나지 않게됩니다.",
    .started = "복구시작",
    .done = "복구완료",
    .checkLog = "복구로그확인",
    .deleteFailure = "복구자료 삭제 오류 : ",
    .openFailure = "",
    .copyProgress = "복구 진행 : ",
    .deleteProgress = "복구자료 삭제 진행 : ",
};

// A backup connection that reaches the live database itself: nothing may be copied or deleted.
inline constexpr std::string_view kBackupIsLive =
    "백업 데이타베이스가 운영 데이타베이스와 같습니다. 백업 데이타베이스 설정을 확인하세요.";

inline constexpr std::string_view kRangeFrom = " 부터 ";
inline constexpr std::string_view kRangeTo = " 까지";

// The delete window (Tfrm_deletedata).
struct DeleteWindowTexts {
  std::string_view caption = "자료삭제";
  std::string_view groupLabel = "삭제자료 선택";
  std::array<std::string_view, 2> runButton = {"자 료", "삭 제"};
  std::array<GridColumn, 3> columns = {{{"테이블", 126}, {"처리결과", 71}, {"비고", 180}}};
  std::string_view runQuestion = "해당 자료를 삭제하시겠습니까?";
  std::string_view closeQuestion = "종료할 경우 삭제한 자료를 영구히 삭제합니다. 종료하시겠습니까?";
  std::string_view started = "삭제시작";
  std::string_view done = "삭제완료";
  std::string_view progress = "삭제 진행 : ";
};
inline constexpr DeleteWindowTexts kDeleteWindowTexts{};
inline constexpr std::array<std::string_view, 3> kDeleteGroupNames = {"이체 자료", "통지 자료",
                                                                      "기타 조회 자료"};

// The table maintenance window (Tfrm_Optimize).
struct OptimizeWindowTexts {
  std::string_view caption = "자료 옵티마이져";
  std::string_view databasePanel = " ◎ 데이터베이스";
  std::string_view databaseLabel = "데이터베이스명";
  std::string_view databaseDefault = "데이터베이스명 입력";
  std::string_view resultHeading = " ◎ 처리결과";
  std::array<GridColumn, 2> columns = {{{"테이블", 142}, {"처리결과", 278}}};
  std::string_view optimizeButton = "옵티마이져 실행";
  std::string_view checkButton = "테이블 상태 체크";
  std::string_view recoverButton = "비정상 테이블 복구";
  std::string_view closeButton = kCloseButton;
  int width = 443;
  int height = 530;
  std::string_view waiting = "처리 대기";
  std::string_view optimized = "처리 완료";
  std::string_view optimizeFailed = "처리 오류";
  std::string_view healthy = "정상";
  std::string_view broken = "비정상테이블";
  std::string_view noTables = "정리할 자료가 존재하지 않습니다.";
  std::string_view dropQuestionBefore = "[";
  std::string_view dropQuestionAfter =
      "] 테이블 복구가 불가능합니다. 삭제 한 후 재생성 됩니다.\r\n 삭제 하시겠습니까?";
  std::string_view dropTitle = "KOVO_SERVER";
  std::string_view recreateQuestion = "삭제된 테이블을 재생성 합니다.";
};
inline constexpr OptimizeWindowTexts kOptimizeWindowTexts{};

}  // namespace kovo::admin
