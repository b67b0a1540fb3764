#pragma once
// Message boxes and questions. Code shows them through kovo::dialogs(), never a widget class, so
// the same code runs with a desktop (Qt message boxes), without one (the text goes to the log and
// the box is answered) and in tests (scripted answers). Texts and titles are cp949 bytes.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kovo {

enum class DialogButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class DialogIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class DialogAnswer { kOk, kCancel, kYes, kNo };

struct DialogRequest {
  std::string text;   // a line break is "\r\n" or a single "\r" or "\n"
  std::string title;  // empty: the program's name
  DialogButtons buttons = DialogButtons::kOk;
  DialogIcon icon = DialogIcon::kNone;
};

// The answer of the first button of a set: OK, or Yes for a question.
DialogAnswer affirmativeAnswer(DialogButtons buttons);
// Whether `answer` is one of the buttons of the set.
bool offersAnswer(DialogButtons buttons, DialogAnswer answer);

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Shows the box and waits for the answer.
  virtual DialogAnswer show(const DialogRequest& request) = 0;

  DialogAnswer ask(std::string_view text, std::string_view title, DialogButtons buttons,
                   DialogIcon icon = DialogIcon::kQuestion);
  // A plain notice with the OK button and no title.
  void message(std::string_view text);
};

// Modal Qt message boxes. Needs a QApplication and must be called on its thread.
class DesktopDialogs final : public Dialogs {
 public:
  DialogAnswer show(const DialogRequest& request) override;
};

// No desktop to show on: writes one line "title: text" (or the text alone when there is no
// title; line breaks become blanks) through the log function.
// Answers with the first button, OK or Yes, as an operator who confirms would: a service
// stopped by a signal then closes as a confirmed close does.
class HeadlessDialogs final : public Dialogs {
 public:
  using LogFunction = std::function<void(const std::string& line)>;
  explicit HeadlessDialogs(LogFunction log);

  DialogAnswer show(const DialogRequest& request) override;

 private:
  LogFunction log_;
};

// The process-wide dialogs. Until one is installed, a HeadlessDialogs that writes to stderr.
Dialogs& dialogs();
// Installs `dialogs` (not owned; nullptr means the stderr fallback) and returns the previous
// one, ready to be put back.
Dialogs* setDialogs(Dialogs* dialogs);

class ScopedDialogs {
 public:
  explicit ScopedDialogs(Dialogs& dialogs) : previous_(setDialogs(&dialogs)) {}
  ~ScopedDialogs() { setDialogs(previous_); }
  ScopedDialogs(const ScopedDialogs&) = delete;
  ScopedDialogs& operator=(const ScopedDialogs&) = delete;

 private:
  Dialogs* previous_;
};

// True when a QApplication runs on a real display: its platform is not "offscreen" or
// "minimal" and DISPLAY or WAYLAND_DISPLAY is set.
bool hasDesktop();
// Before the QApplication is made: without a display (and no platform chosen) Qt would refuse
// to start, so a program without one runs offscreen.
void chooseOffscreenWithoutDisplay();
// DesktopDialogs when hasDesktop(), else HeadlessDialogs writing through `log`.
std::unique_ptr<Dialogs> chooseDefaultDialogs(HeadlessDialogs::LogFunction log);

}  // namespace kovo
