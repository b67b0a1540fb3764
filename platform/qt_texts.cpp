/*
 * Installs a translator that loads Qt's Korean qtbase translation but answers only for the listed
 * window contexts; for any other context it returns a null string, which Qt takes as no
 * translation, so the English source text stays. installKoreanQtTexts parents the translator to
 * the application object and deletes it again when loading fails.
 */
#include "platform/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <algorithm>
#include <array>
#include <string_view>

namespace kovo {
namespace {

// The translation contexts of what windows show an operator.
constexpr std::array<std::string_view, 23> kWindowContexts = {
    "CloseButton",        "QAbstractSpinBox", "QColorDialog",
    "QComboBox",          "QDialog",          "QDialogButtonBox",
    "QDockWidget",        "QErrorMessage",    "QFileDialog",
    "QFileSystemModel",   "QFontDialog",      "QInputDialog",
    "QLineEdit",          "QMessageBox",      "QPlatformTheme",
    "QGnomeTheme",        "QProgressDialog",  "QScrollBar",
    "QShortcut",          "QTabBar",          "QUnicodeControlCharacterMenu",
    "QWidgetTextControl", "QWizard"};

// Qt's translation, asked only for the window contexts.
class WindowTexts final : public QTranslator {
 public:
  explicit WindowTexts(QObject* parent) : QTranslator(parent) {}

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    if (context == nullptr) return {};
    const std::string_view name(context);
    // string_view compares characters, not pointers, so a context matches by its text.
    if (std::find(kWindowContexts.begin(), kWindowContexts.end(), name) == kWindowContexts.end()) {
      return {};
    }
    return QTranslator::translate(context, sourceText, disambiguation, n);
  }
};

}  // namespace

bool installKoreanQtTexts(const QString& folder) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  auto* texts = new WindowTexts(application);
  const QString from =
      folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  // QTranslator tries names built from the locale, such as qtbase_ko_KR.qm and then qtbase_ko.qm,
  // in the chosen folder.
  if (!texts->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"),
                   QStringLiteral("_"), from)) {
    // Deleted here so a failed translator does not linger as a child of the application.
    delete texts;
    return false;
  }
  QCoreApplication::installTranslator(texts);
  return true;
}

}  // namespace kovo
