/*
 * Saves received messages to per-kind files under Recv/ and decides when a kind must start a new
 * file. A code maps through kRecvFileKinds to a name prefix and a slot. ReceivedFiles keeps one
 * current file name per slot and reuses it until it is missing or another process holds it, then
 * builds a new time-stamped name. Whether a file is held is asked first with a write lease; where
 * no lease can be had, /proc is scanned for a descriptor on the same device and inode. After each
 * save, EXT_MODE 1 starts the outside program unless the last one is still running.
 */
#include "server/logging/received_files.h"

#include <dirent.h>
#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <QLocale>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/text.h"
#include "server/logging/append_file.h"

namespace kovo::logging {
namespace {

struct RecvFileKind {
  int code;
  const char* prefix;
  int slot;  // index into the current files; 0110100 and 0111100 share one
};

// Slots run from 0 to 23, so kind->slot always indexes currentRecvFile_ (kSlotCount 24) in range;
// a new kind needs a slot of its own or a deliberate share.
constexpr RecvFileKind kRecvFileKinds[] = {
    {110100, "IR", 0},    {111100, "IR", 0},     {112100, "IR", 1},      {113100, "IR_", 2},
    {200300, "Ye_", 3},   {200400, "Bo_", 4},    {200900, "V_YE_", 5},   {210640, "YeR_", 6},
    {210650, "BoR_", 7},  {210970, "V_YER_", 8}, {300400, "TrsumV_", 9}, {310400, "TrsumVR_", 10},
    {400100, "TaE_", 11}, {410640, "TaER_", 12}, {610100, "G_IcR_", 13}, {610300, "RmR_", 14},
    {610500, "ES_", 15},  {610600, "NmR_", 16},  {611100, "J_SuR_", 17}, {612100, "J_JiR_", 18},
    {710100, "TsR_", 19}, {800100, "V_KE", 20},  {800300, "V_JE", 21},   {810100, "KE", 22},
    {810300, "JE", 23},
};

const RecvFileKind* findKind(int code) {
  for (const RecvFileKind& kind : kRecvFileKinds) {
    if (kind.code == code) return &kind;
  }
  return nullptr;
}

// Filters /proc entries down to process ids and descriptor numbers, skipping ".", ".." and named
// entries; an empty name is not a number.
bool isNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
  }
  return true;
}

// Whether a process other than this one has a descriptor open on the file (device, inode).
bool heldByAnotherProcess(dev_t device, ino_t inode) {
  DIR* processes = ::opendir("/proc");
  // When /proc cannot be read the answer is "not held", so the current file is kept.
  if (processes == nullptr) return false;
  const std::string self = std::to_string(::getpid());
  bool held = false;
  // Stops at the first holder found; the processes are listed in no set order.
  while (!held) {
    const dirent* process = ::readdir(processes);
    if (process == nullptr) break;
    if (!isNumber(process->d_name) || self == process->d_name) continue;
    const std::string fdFolder = std::string("/proc/") + process->d_name + "/fd";
    DIR* descriptors = ::opendir(fdFolder.c_str());
    if (descriptors == nullptr) continue;  // gone, or another user's process
    while (const dirent* descriptor = ::readdir(descriptors)) {
      if (!isNumber(descriptor->d_name)) continue;
      struct stat target;
      // stat follows the fd link to the open file itself, so a holder is found even when it opened
      // the file by another path or before a rename.
      if (::stat((fdFolder + "/" + descriptor->d_name).c_str(), &target) == 0 &&
          target.st_dev == device && target.st_ino == inode) {
        held = true;
        break;
      }
    }
    ::closedir(descriptors);
  }
  ::closedir(processes);
  return held;
}

}  // namespace

std::string RecvFilePrefix(int Code) {
  const RecvFileKind* kind = findKind(Code);
  // "" for a code with no saved-file kind.
  return kind != nullptr ? kind->prefix : "";
}

std::string GetRecvFileName(int Code, const std::string& BaseFolder) {
  const RecvFileKind* kind = findKind(Code);
  if (kind == nullptr) return {};
  // The name has one-second resolution, so two names built for one kind within the same second are
  // equal. Example: code 200300 with BaseFolder "/srv/" gives "/srv/Recv/Ye_<yyyyMMddHHmmss>.dat".
  const std::string stamp =
      QLocale::c().toString(clock().now(), QStringLiteral("yyyyMMddHHmmss")).toStdString();
  return BaseFolder + "Recv/" + kind->prefix + stamp + ".dat";
}

bool IsFileInUse(const std::string& FileName) {
  const int fd = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  // A file that cannot be opened read-write counts as in use, which makes SaveFile start a new
  // file.
  if (fd < 0) return true;
  // The kernel grants a write lease only while no other descriptor is open on the file: one
  // call instead of a walk through every process. Where leases are not to be had (another
  // owner, a file system without them) the walk answers.
  const bool leased = ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
  // errno is saved before the unlock fcntl and close can overwrite it.
  const int reason = errno;
  if (leased) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::close(fd);
  if (leased) return false;
  // EAGAIN and EBUSY are the lease refusals that mean another descriptor is open. Any other error,
  // such as not owning the file, leaves the question to the /proc walk.
  if (reason == EAGAIN || reason == EBUSY) return true;
  return IsFileOpenElsewhere(FileName);
}

bool IsFileOpenElsewhere(const std::string& FileName) {
  const int fd = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  // Open failure is answered "in use", the same as in IsFileInUse.
  if (fd < 0) return true;
  struct stat status;
  const bool known = ::fstat(fd, &status) == 0;
  ::close(fd);
  if (!known) return true;
  return heldByAnotherProcess(status.st_dev, status.st_ino);
}

ReceivedFiles::ReceivedFiles(Log& log, const SharedSettings& settings)
    : log_(log), settings_(settings) {}

void ReceivedFiles::SaveFile(int Code, std::string_view Msg) {
  namespace fs = std::filesystem;
  // Uses the same folder that GetRecvFileName builds from gbExePath.
  const fs::path folder = settings_.gbExePath + "Recv";
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    fs::create_directory(folder, error);
    // The second check accepts a folder that another process created between the first check and
    // this one.
    if (error || !fs::is_directory(folder, error)) {
      throw std::runtime_error("cannot create the folder " + folder.string());
    }
  }

  const std::string code = std::to_string(Code);
  // The whole message is logged before anything is saved, so it survives in the log even when the
  // save fails.
  log_.AddLog("SaveFile -> Kind : " + code + " Data : " + std::string(Msg));

  if (const RecvFileKind* kind = findKind(Code); kind == nullptr) {
    log_.AddLog("파일 저장을 지원하지 않는 전문["_cp949 + code + "] 입니다."_cp949);
  } else {
    std::string& fileName = currentRecvFile_[kind->slot];
    // The cheap checks run first; IsFileInUse, which may walk /proc, runs only when a current name
    // exists on disk.
    if (fileName.empty() || !fs::exists(fileName, error) || IsFileInUse(fileName)) {
      fileName = GetRecvFileName(Code, settings_.gbExePath);
    }
    log_.AddLog("FileName : " + fileName);

    // Bounded: a file that can never be written must not hold the main thread.
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
      if (writeMessage(fileName, Msg)) break;
      log_.AddLog("자료 생성 오류 : "_cp949 + code + "   파일명 : "_cp949 + fileName);
      log_.AddLog("생성 실패 자료 : "_cp949 + std::string(Msg));
    }
  }

  // Runs for every code, including ones that are not saved.
  if (settings_.gbEXT_MODE == 1) startExtProgram();
}

void ReceivedFiles::ClearCurrentRecvFiles() {
  // Only the names are forgotten; the files already written stay in Recv/.
  for (std::string& fileName : currentRecvFile_) fileName.clear();
}

std::string ReceivedFiles::CurrentRecvFile(int Code) const {
  const RecvFileKind* kind = findKind(Code);
  return kind != nullptr ? currentRecvFile_[kind->slot] : std::string();
}

bool ReceivedFiles::ExtProgramRunning() { return process::IsRunning(extProgramProcess_); }

bool ReceivedFiles::writeMessage(const std::string& fileName, std::string_view Msg) {
  AppendFile file;
  // close() runs even when open or write failed; on a descriptor that never opened it returns
  // true, so `written` decides.
  const bool written = file.open(fileName) && file.write(std::string(Msg) + "\r\n");
  return file.close() && written;
}

void ReceivedFiles::startExtProgram() {
  // Never a second copy while the one started last runs; a failed start is tried again with
  // the next message.
  if (process::IsRunning(extProgramProcess_)) return;
  // The handle is replaced, so only the most recent start is tracked.
  extProgramProcess_ = process::ExecProgram(settings_.gbExtPath);
}

}  // namespace kovo::logging
