#pragma once
// Received messages kept as files in Recv/ for an outside program (option SR_MODE 1), and the
// start of that program (option EXT_MODE 1).

#include <array>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "server/core/log.h"
#include "server/core/shared_settings.h"

namespace kovo::logging {

// The file name prefix of a message code saved to Recv/, "" for a code that is not saved.
std::string RecvFilePrefix(int Code);

// BaseFolder + "Recv/" + prefix + now as "yyyyMMddHHmmss" + ".dat"; "" for a code not saved.
std::string GetRecvFileName(int Code, const std::string& BaseFolder);

// True when another process holds the file open, or it cannot be opened for reading and
// writing. Asked of the kernel with a write lease (granted only while nobody else has the file
// open); where no lease is to be had, IsFileOpenElsewhere answers.
bool IsFileInUse(const std::string& FileName);
// The same answer the slow way: a link to the file's device and inode under /proc/<pid>/fd of
// another process.
bool IsFileOpenElsewhere(const std::string& FileName);

// The received-message files of one server run. Main thread only.
class ReceivedFiles {
 public:
  static constexpr int kSlotCount = 24;
  static constexpr int kWriteAttempts = 3;

  // Reads gbExePath, gbEXT_MODE and gbExtPath from `settings` at every call.
  ReceivedFiles(Log& log, const SharedSettings& settings);

  // Appends the message and CR LF to the current file of its kind in gbExePath + "Recv/",
  // beginning a new file when there is none yet, it was taken away, or another program holds
  // it. A code without a prefix is only logged. A failed write is logged and tried again,
  // kWriteAttempts times in all. Then, with EXT_MODE 1, starts the outside program unless the
  // one started last still runs. Throws std::runtime_error when Recv/ cannot be created.
  void SaveFile(int Code, std::string_view Msg);

  // Forgets the current files, so each kind begins a new file with its next message.
  void ClearCurrentRecvFiles();
  // The current file of the kind of `Code` ("" when none or not saved).
  std::string CurrentRecvFile(int Code) const;
  // Whether the outside program started last still runs.
  bool ExtProgramRunning();

 private:
  bool writeMessage(const std::string& fileName, std::string_view Msg);
  void startExtProgram();

  Log& log_;
  const SharedSettings& settings_;
  std::array<std::string, kSlotCount> currentRecvFile_;
  process::ProcessHandle extProgramProcess_;
};

}  // namespace kovo::logging
