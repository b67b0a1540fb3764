#pragma once
// The program folder holds config.ini, Log/, Recv/ and the table-restore script: the folder of
// the running program file, or $KOVOSERVER_HOME when it is set. Paths use "/" and no trailing "/".

#include <string>

namespace kovo {

std::string programFolder();
std::string configIniPath();  // programFolder() + "/config.ini"

}  // namespace kovo
