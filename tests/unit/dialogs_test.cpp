/*
 * Exercises the dialog layer: dialogs() returns whatever instance a ScopedDialogs guard installed,
 * ScriptedDialogs answers from a queue and records each box, HeadlessDialogs logs one line and
 * confirms, and DesktopDialogs shows a QMessageBox. The desktop cases run on the offscreen Qt
 * platform. There, a zero-delay timer finds the active modal box from inside the modal loop that
 * ask enters, then reads it and clicks a button or presses a key on it. Texts go in as cp949 bytes
 * made with the _cp949 literal.
 */
#include "platform/dialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <utility>

#include "platform/qt_texts.h"
#include "platform/text.h"
#include "tests/support/scripted_dialogs.h"

namespace kovo {
namespace {

TEST(ScriptedDialogsTest, AnswersInOrderThenTheDefaultAndRecordsEachBox) {
  ScriptedDialogs scripted;
  ScopedDialogs guard(scripted);
  scripted.queueAnswer(DialogAnswer::kNo);
  scripted.queueAnswer(DialogAnswer::kCancel);

  const std::string question = "프로그램을 종료 하시겠습니까?"_cp949;
  const std::string title = "프로그램종료"_cp949;
  // Queued answers are used in order, first kNo and then kCancel. With the queue empty, the third
  // ask gets the default answer, kYes, until setDefaultAnswer changes it.
  EXPECT_EQ(dialogs().ask(question, title, DialogButtons::kYesNo), DialogAnswer::kNo);
  EXPECT_EQ(dialogs().ask("b", "", DialogButtons::kOkCancel), DialogAnswer::kCancel);
  EXPECT_EQ(dialogs().ask("c", "", DialogButtons::kYesNoCancel), DialogAnswer::kYes);
  dialogs().message("d");

  const auto shown = scripted.shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].text, question);
  EXPECT_EQ(shown[0].title, title);
  EXPECT_EQ(shown[0].buttons, DialogButtons::kYesNo);
  // message() is recorded as a box that offers only kOk.
  EXPECT_EQ(shown[3].buttons, DialogButtons::kOk);
  EXPECT_EQ(scripted.texts(), (std::vector<std::string>{question, "b", "c", "d"}));

  scripted.setDefaultAnswer(DialogAnswer::kNo);
  EXPECT_EQ(dialogs().ask("e", "", DialogButtons::kYesNo), DialogAnswer::kNo);
}

// A queued kYes cannot answer an OK/Cancel box, so ask records a non-fatal failure containing "not
// a button of the box". EXPECT_NONFATAL_FAILURE passes only if exactly that failure occurs.
TEST(ScriptedDialogsTest, AnswerTheBoxDoesNotOfferFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs scripted;
        scripted.queueAnswer(DialogAnswer::kYes);
        scripted.ask("text", "", DialogButtons::kOkCancel);
      },
      "not a button of the box");
}

// Guards nest: on leaving its scope, each guard puts back the instance that was current when it
// was made.
TEST(DialogsTest, GuardPutsThePreviousInstanceBack) {
  Dialogs* const before = &dialogs();
  ScriptedDialogs outer;
  {
    ScopedDialogs outerGuard(outer);
    ScriptedDialogs inner;
    {
      ScopedDialogs innerGuard(inner);
      EXPECT_EQ(&dialogs(), &inner);
    }
    EXPECT_EQ(&dialogs(), &outer);
  }
  EXPECT_EQ(&dialogs(), before);
}

TEST(HeadlessDialogsTest, LogsOneLineAndConfirms) {
  std::vector<std::string> log;
  HeadlessDialogs headless([&log](const std::string& line) { log.push_back(line); });

  struct Case {
    DialogButtons buttons;
    DialogAnswer answer;
  };
  const Case cases[] = {
      {DialogButtons::kOk, DialogAnswer::kOk},
      {DialogButtons::kOkCancel, DialogAnswer::kOk},
      {DialogButtons::kYesNo, DialogAnswer::kYes},
      {DialogButtons::kYesNoCancel, DialogAnswer::kYes},
  };
  // Headless asks confirm with the first button of the box: kOk for the OK boxes and kYes for the
  // Yes boxes.
  for (const Case& c : cases) {
    EXPECT_EQ(headless.ask("q", "t", c.buttons), c.answer) << static_cast<int>(c.buttons);
  }

  log.clear();
  // The logged line is the title, then ": ", then the text, with each CRLF or lone CR turned into
  // one blank, so "\r\r" becomes two blanks. A message with no title is logged as its text alone.
  headless.ask("환경설정\r\n확인\r\r끝"_cp949, "확인"_cp949, DialogButtons::kOkCancel);
  headless.message("no title");
  EXPECT_EQ(log, (std::vector<std::string>{"확인: 환경설정 확인  끝"_cp949, "no title"}));
}

// Offscreen there is no one to click: the default must not be the desktop boxes, even with
// DISPLAY set, or a test or service would hang on the first message.
TEST(DialogsTest, OffscreenChoosesHeadless) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // DISPLAY is set so that the test shows the offscreen platform wins even when a display seems
  // present.
  qputenv("DISPLAY", ":0");
  int argc = 1;
  char name[] = "dialogs_test";
  char* argv[] = {name, nullptr};
  // Both chooseDefaultDialogs and the desktop box need a QApplication, and this one lives to the
  // end of the test.
  QApplication app(argc, argv);

  EXPECT_FALSE(hasDesktop());
  const auto chosen = chooseDefaultDialogs([](const std::string&) {});
  EXPECT_NE(dynamic_cast<HeadlessDialogs*>(chosen.get()), nullptr);

  // The desktop box itself: line breaks at CR and CRLF, texts as plain text, answer mapped.
  DesktopDialogs desktop;
  QString seenText;
  QString seenTitle;
  // The timer fires inside the modal loop of the box that ask opens. It records the box's texts
  // and clicks No, which ask must map to kNo.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seenText = box->text();
    seenTitle = box->windowTitle();
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    box->button(QMessageBox::No)->click();
  });
  // HTML tags stay literal because the box uses plain text, and both CRLF and CR become "\n". The
  // cp949 title arrives as the proper QString.
  EXPECT_EQ(desktop.ask("<b>a</b>\r\nb\rc"_cp949, "확인"_cp949, DialogButtons::kYesNo),
            DialogAnswer::kNo);
  EXPECT_EQ(seenText, QStringLiteral("<b>a</b>\nb\nc"));
  EXPECT_EQ(seenTitle, QStringLiteral("확인"));
}

// Qt's own buttons of the program's questions speak Korean with its texts, as a Korean desktop
// shows them, keeping their keys (the default, the letters) and answers; without the
// translation the English captions stay. Qt's error texts, which reach the log and the object
// service's answers, are not translated.
TEST(DialogsTest, QuestionsShowQtsButtonsInKoreanWhereTheTranslationIsFound) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // An empty temporary folder serves as a place where no translation file can be found.
  QTemporaryDir withoutTranslation;
  struct Case {
    const char* name;
    QString folder;  // empty: Qt's translations
    bool installed;
    const char* yes;
    const char* no;
  };
  const Case cases[] = {
      {"Qt's translation", {}, true, "예(&Y)", "아니요(&N)"},
      {"no translation", withoutTranslation.path(), false, "&Yes", "&No"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int argc = 1;
    char name[] = "dialogs_test";
    char* argv[] = {name, nullptr};
    // Each case makes its own QApplication, and the previous one is destroyed at the end of its
    // loop turn.
    QApplication app(argc, argv);
    // installKoreanQtTexts reports whether a translation was found and installed. An empty folder
    // means Qt's own translations.
    EXPECT_EQ(installKoreanQtTexts(c.folder), c.installed);

    DesktopDialogs desktop;
    // Return takes the default button, Yes. N is the No letter in both languages, and Escape
    // answers No.
    const std::pair<Qt::Key, DialogAnswer> keys[] = {{Qt::Key_Return, DialogAnswer::kYes},
                                                     {Qt::Key_N, DialogAnswer::kNo},
                                                     {Qt::Key_Escape, DialogAnswer::kNo}};
    for (const auto& [key, answer] : keys) {
      QString yes, no;
      // The key is copied into a fresh name for the capture, because structured bindings cannot be
      // captured directly before C++20.
      QTimer::singleShot(0, [&, key = key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        yes = box->button(QMessageBox::Yes)->text();
        no = box->button(QMessageBox::No)->text();
        EXPECT_EQ(box->buttonRole(box->button(QMessageBox::Yes)), QMessageBox::YesRole);
        EXPECT_EQ(box->buttonRole(box->button(QMessageBox::No)), QMessageBox::NoRole);
        QTest::keyClick(box, key);
      });
      EXPECT_EQ(desktop.ask("프로그램을 종료 하시겠습니까?"_cp949, "프로그램종료"_cp949,
                            DialogButtons::kYesNo),
                answer)
          << key;
      EXPECT_EQ(yes, QString::fromUtf8(c.yes));
      EXPECT_EQ(no, QString::fromUtf8(c.no));
    }

    // A second listen on the first server's port fails. Its error string stays English even with
    // the Korean translation installed.
    QTcpServer first, second;
    ASSERT_TRUE(first.listen(QHostAddress::LocalHost));
    EXPECT_FALSE(second.listen(QHostAddress::LocalHost, first.serverPort()));
    EXPECT_EQ(second.errorString(), QStringLiteral("The bound address is already in use"));
  }
}

}  // namespace
}  // namespace kovo
