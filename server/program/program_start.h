#pragma once
// The program's entry: the switches, the object service's registration, the one-copy check,
// then the main window and its event loop. Returns the process's exit code:
//   0  the server ran and closed, or a registration switch did its work
//   1  -REGSERVER could not write the registration, or another copy is running

namespace kovo::program {

int RunProgram(int argc, char* argv[]);

// The refusal a second copy shows (cp949).
const char* AlreadyRunningText();

}  // namespace kovo::program
