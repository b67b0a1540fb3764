#pragma once
// The program's switches: a word after "-" or "/", in any letter case, as a whole argument.
//   REGSERVER    write the object service's registration and end
//   UNREGSERVER  remove it and end
//   AUTOMATION, EMBEDDING  started for a client of the object service (automation mode)
// Anything else is ignored; without a switch the copy starts stand-alone.

#include <QStringList>

namespace kovo::app {

enum class StartMode { kStandAlone, kAutomation, kRegister, kUnregister };

// Arguments without the program name. When several switches are given, automation wins over
// registration, and REGSERVER over UNREGSERVER.
StartMode ParseCommandLine(const QStringList& arguments);

// Whether one argument is the switch `name` ("-name" or "/name", any case).
bool IsSwitch(const QString& argument, QStringView name);

}  // namespace kovo::app
