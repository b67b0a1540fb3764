// What it costs to ask whether a received-message file is held by another process before each
// save: the write lease the server asks the kernel for, against the walk through every
// process's descriptors under /proc that it replaces. Prints both per call and their ratio.

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "server/logging/received_files.h"

namespace {

template <typename Check>
double MicrosecondsPerCall(const std::string& file, Check check, int calls) {
  const auto start = std::chrono::steady_clock::now();
  int held = 0;
  for (int i = 0; i < calls; ++i) held += check(file) ? 1 : 0;
  const double elapsed =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  if (held != 0) std::fprintf(stderr, "file_in_use_bench: the file looked held\n");
  return elapsed / calls;
}

}  // namespace

int main() {
  QTemporaryDir folder;
  const std::string file = folder.filePath("TR20240305090000.dat").toStdString();
  std::ofstream(file) << "one message\r\n";
  const double lease = MicrosecondsPerCall(file, kovo::logging::IsFileInUse, 20000);
  const double walk = MicrosecondsPerCall(file, kovo::logging::IsFileOpenElsewhere, 200);
  std::printf(
      "is the file in use: %.2f us per call with a write lease, %.1f us walking /proc; "
      "ratio %.4f (lease/walk)\n",
      lease, walk, lease / walk);
  return 0;
}
