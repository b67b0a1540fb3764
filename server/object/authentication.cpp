/*
 * Gives the object service its token and checks each connection's first request against it. The
 * token is the trimmed [COM] TOKEN from config.ini, or else 32 random bytes in hex. Authenticate
 * parses the first line as JSON-RPC and accepts only rpc.auth with exactly one string parameter
 * that SameToken matches. Either way it builds the one-line answer to send back.
 * ExposedTokenWarning checks the file's mode only when a token is configured.
 */
#include "server/object/authentication.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <array>
#include <filesystem>

#include "server/object/client/service_token.h"
#include "server/object/json_rpc.h"

namespace kovo::object {
namespace {

std::string ConfiguredToken(const IniFile& config) {
  // Trimming makes a TOKEN of only blanks count as unset, so a fresh token is generated.
  return QByteArray::fromStdString(config.readString("COM", "TOKEN", "")).trimmed().toStdString();
}

QByteArray Line(const QJsonObject& answer) {
  // Compact JSON has no line breaks, so the trailing line feed marks the end of the message for a
  // reader that reads line by line.
  return QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

std::string NewServiceToken() {
  std::array<quint32, 8> words{};
  // Eight 32-bit words are 32 bytes (sizeof words); toHex then makes 64 digits.
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof words)
      .toHex()
      .toStdString();
}

std::string ServiceToken(const IniFile& config) {
  const std::string configured = ConfiguredToken(config);
  return configured.empty() ? NewServiceToken() : configured;
}

std::string ExposedTokenWarning(const IniFile& config) {
  if (ConfiguredToken(config).empty()) return "";
  const std::optional<unsigned> mode = config.permissions();
  // Its group's members are other users too.
  constexpr unsigned kReadByOthers = 0044;
  // 0044 covers the group and other read bits. Mode 0640 gives 0040, which warns and shows "0640";
  // mode 0600 gives 0, which does not warn. An unknown mode does not warn either.
  if (!mode || (*mode & kReadByOthers) == 0) return "";
  const std::string name = std::filesystem::path(config.path()).filename().string();
  const std::string octal = QString::number(*mode, 8).rightJustified(4, '0').toStdString();
  return name + " sets COM TOKEN and other local users can read it (mode " + octal +
         "): whoever reads it can call the object service; let its owner alone read it "
         "(chmod 600 " +
         name + ")";
}

bool SameToken(std::string_view given, std::string_view token) {
  // Digests of equal length, compared to the last byte: neither the length nor the first
  // difference shows in the time taken.
  const auto digest = [](std::string_view text) {
    return QCryptographicHash::hash(
        QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
        QCryptographicHash::Sha256);
  };
  const QByteArray a = digest(given);
  const QByteArray b = digest(token);
  unsigned char difference = 0;
  // Both SHA-256 digests are 32 bytes, so the loop always runs over all of them without stopping
  // early.
  for (qsizetype i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  // An empty token never matches, not even an empty `given`, whose digest would be equal.
  return difference == 0 && !token.empty();
}

Authentication Authenticate(const QByteArray& firstLine, std::string_view token) {
  // A line that is not a JSON object parses to an empty object, and every check below then fails.
  const QJsonObject request = QJsonDocument::fromJson(firstLine).object();
  const QJsonValue id = AnswerId(request.value("id"));
  const QJsonArray params = request.value("params").toArray();
  // The id must come back from AnswerId unchanged, so the acceptance carries exactly the id the
  // client sent.
  const bool accepted = request.value("jsonrpc") == QJsonValue("2.0") &&
                        request.value("method") == QJsonValue(kAuthenticateMethod) &&
                        request.contains("id") && id == request.value("id") && params.size() == 1 &&
                        params[0].isString() &&
                        SameToken(params[0].toString().toStdString(), token);
  if (accepted) return {true, Line({{"jsonrpc", "2.0"}, {"id", id}, {"result", true}}), id};
  return {false, Line(ErrorAnswer(id, kNotAuthenticated, "not authenticated")), id};
}

std::string NotAuthenticatedLogLine(const std::string& address) {
  return "Object service client not authenticated, closed : " + address;
}

}  // namespace kovo::object
