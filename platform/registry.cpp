#include "platform/registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdlib>
#include <stdexcept>

namespace kovo {
namespace {

std::string classSection(const std::string& classId) { return "CLSID\\" + classId; }

std::string trimmed(const QByteArray& text) { return text.trimmed().toStdString(); }

}  // namespace

// An empty KOVO_REGISTRY counts as unset; HOME=/home/op gives
// /home/op/.config/KovoServer/registry.ini, and QDir::homePath serves only when HOME is missing or
// empty.
std::string registryPath() {
  if (const char* path = std::getenv("KOVO_REGISTRY"); path != nullptr && *path != '\0') {
    return path;
  }
  const char* home = std::getenv("HOME");
  const std::string base =
      (home != nullptr && *home != '\0') ? home : QDir::homePath().toStdString();
  return base + "/.config/KovoServer/registry.ini";
}

// The file holds only this registration afterwards: nothing already in it is kept.
void writeRegistration(const std::string& path, const Registration& registration) {
  std::string text;
  text += "[" + registration.programId + "]\n";
  text += "CLSID=" + registration.classId + "\n";
  text += "LocalServer=" + registration.programPath + "\n";
  text += "ADDRESS=" + registration.address + "\n";
  text += "PORT=" + std::to_string(registration.port) + "\n";
  // An empty token writes no TOKEN line, so a later read leaves that field at its default.
  if (!registration.token.empty()) text += "TOKEN=" + registration.token + "\n";
  text += "[" + classSection(registration.classId) + "]\n";
  text += "ProgID=" + registration.programId + "\n";
  for (const auto& [name, value] : registration.classValues) text += name + "=" + value + "\n";

  const QString file = QString::fromStdString(path);
  const QString folder = QFileInfo(file).absolutePath();
  if (!QDir().mkpath(folder)) {
    throw std::runtime_error("cannot create the folder " + folder.toStdString());
  }
  // QSaveFile writes a temporary file and commit() puts it in place, so a failure at any step
  // leaves the old file as it was.
  QSaveFile out(file);
  // Owner only from its first byte: the new file replaces the old one with these permissions.
  if (!out.open(QIODevice::WriteOnly) ||
      !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      out.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !out.commit()) {
    throw std::runtime_error("cannot write " + path + ": " + out.errorString().toStdString());
  }
}

void removeRegistration(const std::string& path) {
  QFile file(QString::fromStdString(path));
  // A missing file is not an error, so removing twice succeeds.
  if (!file.exists()) return;
  if (!file.remove()) {
    throw std::runtime_error("cannot remove " + path + ": " + file.errorString().toStdString());
  }
}

std::optional<Registration> readRegistration(const std::string& path,
                                             const std::string& programId) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;

  // Sections by name, entries in file order.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    // Lines are trimmed, line break included, before they are classified; anything that is neither
    // a header nor an entry, and any entry before the first header, is skipped.
    if (line.startsWith('[') && line.endsWith(']')) {
      sections.push_back({trimmed(line.mid(1, line.size() - 2)), {}});
    } else if (const auto equals = line.indexOf('='); equals > 0 && !sections.empty()) {
      sections.back().second.emplace_back(trimmed(line.left(equals)),
                                          trimmed(line.mid(equals + 1)));
    }
  }
  // Returns the first section of that name, so repeated sections after it are ignored.
  const auto findSection = [&](const std::string& name) -> const decltype(sections)::value_type* {
    for (const auto& section : sections) {
      if (section.first == name) return &section;
    }
    return nullptr;
  };

  const auto* program = findSection(programId);
  if (program == nullptr) return std::nullopt;
  Registration registration;
  registration.programId = programId;
  for (const auto& [key, value] : program->second) {
    if (key == "CLSID") registration.classId = value;
    if (key == "LocalServer") registration.programPath = value;
    if (key == "ADDRESS") registration.address = value;
    // atoi reads leading digits only: "8080x" gives 8080 and text gives 0.
    if (key == "PORT") registration.port = std::atoi(value.c_str());
    if (key == "TOKEN") registration.token = value;
  }
  if (const auto* classEntries = findSection(classSection(registration.classId))) {
    for (const auto& entry : classEntries->second) {
      // ProgID is left out because writeRegistration writes it itself.
      if (entry.first != "ProgID") registration.classValues.push_back(entry);
    }
  }
  return registration;
}

}  // namespace kovo
