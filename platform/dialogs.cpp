/*
 * Shows messages and questions as Qt boxes on a desktop or, without one, as log lines that answer
 * as if the affirmative button were pressed. Callers go through dialogs(), which returns the
 * Dialogs installed by setDialogs or else a static headless one that writes to stderr. ask() and
 * message() build a DialogRequest and hand it to the implementation's show().
 * chooseOffscreenWithoutDisplay runs before the Qt application exists; hasDesktop and
 * chooseDefaultDialogs pick an implementation after it does.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace kovo {
namespace {

// Not owned here: whoever calls setDialogs keeps the object alive while it is installed.
std::atomic<Dialogs*> currentDialogs{nullptr};

Dialogs& fallbackDialogs() {
  // Built on first use, only when nothing is installed; each line goes to stderr followed by a
  // newline.
  static HeadlessDialogs instance(
      [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  return instance;
}

// The boxes break a line at "\r\n", at a lone "\r" and at a lone "\n"; Qt only at "\n".
QString toDisplayText(std::string_view cp949) {
  QString text = text::toQString(cp949);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// A "\r\n" pair counts as one break, so "a\r\nb" becomes "a b" rather than "a  b"; each lone CR or
// LF also becomes one blank.
std::string toOneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    line += (text[i] == '\r' || text[i] == '\n') ? ' ' : text[i];
  }
  return line;
}

// Only a value outside the enum reaches the final return, which falls back to Ok alone.
QMessageBox::StandardButtons toQtButtons(DialogButtons buttons) {
  switch (buttons) {
    case DialogButtons::kOk:
      return QMessageBox::Ok;
    case DialogButtons::kOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case DialogButtons::kYesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case DialogButtons::kYesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon toQtIcon(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::kNone:
      return QMessageBox::NoIcon;
    case DialogIcon::kInformation:
      return QMessageBox::Information;
    case DialogIcon::kWarning:
      return QMessageBox::Warning;
    case DialogIcon::kError:
      return QMessageBox::Critical;
    case DialogIcon::kQuestion:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

// The answer headless show() gives: Yes where a Yes button is offered, Ok otherwise.
DialogAnswer affirmativeAnswer(DialogButtons buttons) {
  return (buttons == DialogButtons::kYesNo || buttons == DialogButtons::kYesNoCancel)
             ? DialogAnswer::kYes
             : DialogAnswer::kOk;
}

// False for any answer the buttons do not offer, and for a value outside the enum.
bool offersAnswer(DialogButtons buttons, DialogAnswer answer) {
  switch (buttons) {
    case DialogButtons::kOk:
      return answer == DialogAnswer::kOk;
    case DialogButtons::kOkCancel:
      return answer == DialogAnswer::kOk || answer == DialogAnswer::kCancel;
    case DialogButtons::kYesNo:
      return answer == DialogAnswer::kYes || answer == DialogAnswer::kNo;
    case DialogButtons::kYesNoCancel:
      return answer == DialogAnswer::kYes || answer == DialogAnswer::kNo ||
             answer == DialogAnswer::kCancel;
  }
  return false;
}

DialogAnswer Dialogs::ask(std::string_view text, std::string_view title, DialogButtons buttons,
                          DialogIcon icon) {
  return show(DialogRequest{std::string(text), std::string(title), buttons, icon});
}

void Dialogs::message(std::string_view text) {
  show(DialogRequest{std::string(text), std::string(), DialogButtons::kOk, DialogIcon::kNone});
}

DialogAnswer DesktopDialogs::show(const DialogRequest& request) {
  // An empty title falls back to the application's display name; the active window, if any,
  // becomes the box's parent.
  QMessageBox box(toQtIcon(request.icon),
                  request.title.empty() ? QGuiApplication::applicationDisplayName()
                                        : toDisplayText(request.title),
                  toDisplayText(request.text), toQtButtons(request.buttons),
                  QApplication::activeWindow());
  // Texts such as database errors may hold '<' and must not be read as markup.
  box.setTextFormat(Qt::PlainText);
  switch (box.exec()) {
    case QMessageBox::Ok:
      return DialogAnswer::kOk;
    case QMessageBox::Cancel:
      return DialogAnswer::kCancel;
    case QMessageBox::Yes:
      return DialogAnswer::kYes;
    case QMessageBox::No:
      return DialogAnswer::kNo;
    default:
      break;
  }
  // Closed without a button: the box's way out.
  switch (request.buttons) {
    case DialogButtons::kOk:
      return DialogAnswer::kOk;
    case DialogButtons::kYesNo:
      return DialogAnswer::kNo;
    case DialogButtons::kOkCancel:
    case DialogButtons::kYesNoCancel:
      return DialogAnswer::kCancel;
  }
  return DialogAnswer::kCancel;
}

HeadlessDialogs::HeadlessDialogs(LogFunction log) : log_(std::move(log)) {}

// Writes title and text as a single line, joined by ": " when a title is given; without a log
// function it only answers.
DialogAnswer HeadlessDialogs::show(const DialogRequest& request) {
  if (log_) {
    log_(request.title.empty() ? toOneLine(request.text)
                               : toOneLine(request.title) + ": " + toOneLine(request.text));
  }
  return affirmativeAnswer(request.buttons);
}

Dialogs& dialogs() {
  // Acquire pairs with the exchange in setDialogs, so an object installed on another thread is
  // seen fully built.
  Dialogs* installed = currentDialogs.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : fallbackDialogs();
}

// Returns the previously installed Dialogs so a caller can restore it; passing nullptr brings back
// the stderr fallback.
Dialogs* setDialogs(Dialogs* dialogs) {
  return currentDialogs.exchange(dialogs, std::memory_order_acq_rel);
}

namespace {

// A variable set to an empty string counts as unset.
bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

// False without a QApplication (a QCoreApplication alone) or on the offscreen and minimal
// platforms, which show nothing; otherwise it needs DISPLAY or WAYLAND_DISPLAY.
bool hasDesktop() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
  return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// A QT_QPA_PLATFORM already set is left alone; the variable only takes effect if this runs before
// the Qt application object is created.
void chooseOffscreenWithoutDisplay() {
  if (!isSet("QT_QPA_PLATFORM") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
}

std::unique_ptr<Dialogs> chooseDefaultDialogs(HeadlessDialogs::LogFunction log) {
  if (hasDesktop()) return std::make_unique<DesktopDialogs>();
  return std::make_unique<HeadlessDialogs>(std::move(log));
}

}  // namespace kovo
