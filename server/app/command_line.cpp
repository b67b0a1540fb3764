/*
 * Recognises the program's switches. IsSwitch tests one argument, and ParseCommandLine searches
 * every argument for each switch in a fixed order, so the earliest mode in that order wins,
 * wherever its switch stands in the list.
 */
#include "server/app/command_line.h"

namespace kovo::app {

bool IsSwitch(const QString& argument, QStringView name) {
  // For example, "/regserver" has 10 characters against 9 for REGSERVER and passes on, while
  // "--REGSERVER" fails here.
  if (argument.size() != name.size() + 1) return false;
  if (argument.front() != QLatin1Char('-') && argument.front() != QLatin1Char('/')) return false;
  return QStringView(argument).mid(1).compare(name, Qt::CaseInsensitive) == 0;
}

StartMode ParseCommandLine(const QStringList& arguments) {
  const auto given = [&](QStringView name) {
    for (const QString& argument : arguments) {
      if (IsSwitch(argument, name)) return true;
    }
    return false;
  };
  if (given(u"AUTOMATION") || given(u"EMBEDDING")) return StartMode::kAutomation;
  if (given(u"REGSERVER")) return StartMode::kRegister;
  if (given(u"UNREGSERVER")) return StartMode::kUnregister;
  return StartMode::kStandAlone;
}

}  // namespace kovo::app
