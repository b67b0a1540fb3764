#pragma once
// Qt's own texts on the windows (the buttons of message boxes, the file dialog, the edits'
// context menus) in Korean, like the program's own texts, from Qt's Korean translation.

#include <QString>

namespace kovo {

// After the QApplication is made: installs the Korean translation of Qt's window texts from
// `folder` (by default Qt's translations folder). Only the texts windows show are translated;
// the error texts of sockets, files and processes, which reach the log and the object
// service's answers, stay as they are. False, and the English captions stay, when the
// translation is not there.
bool installKoreanQtTexts(const QString& folder = {});

}  // namespace kovo
