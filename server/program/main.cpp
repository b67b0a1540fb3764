/*
 * Hands the process to RunProgram, whose result is the exit code.
 */
#include "server/program/program_start.h"

int main(int argc, char* argv[]) { return kovo::program::RunProgram(argc, argv); }
