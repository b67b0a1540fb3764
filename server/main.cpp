/*
 * Passes the command line to kovo::app::RunProgram and exits with whatever it returns.
 */
#include "server/app/program_start.h"

int main(int argc, char* argv[]) { return kovo::app::RunProgram(argc, argv); }
