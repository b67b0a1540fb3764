/*
 * Converts cp949 to UTF-8 through a lookup table filled once from iconv. The table holds the UTF-8
 * form of every high single byte and of every two-byte sequence that starts with a high byte.
 * Bytes below 0x80 are copied as they are. Append tries a two-byte character first, then the byte
 * alone, and writes U+FFFD where neither converts, so no iconv call is made per character.
 */
#include "platform/cp949_utf8.h"

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace kovo::text {
namespace {

// The UTF-8 of one cp949 character; length 0 where the bytes are not one character.
struct Utf8Form {
  // Three bytes hold every form FormOf keeps; longer forms are left at length 0.
  char bytes[3];
  std::uint8_t length;
};

class Cp949Table {
 public:
  Cp949Table() {
    iconv_t handle = iconv_open("UTF-8", "CP949");
    // Without a CP949 converter no table can be built, and the throw escapes the first call of
    // Table.
    if (handle == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error("iconv cannot convert CP949 to UTF-8");
    // Only lead bytes 0x80 to 0xFF are tabled. Both arrays index from lead - 0x80; the pairs use
    // lead times 256 plus trail.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      const char single[1] = {static_cast<char>(lead)};
      single_[lead - 0x80] = FormOf(handle, single, 1);
      for (int trail = 0; trail <= 0xFF; ++trail) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        pairs_[(lead - 0x80) * 256 + trail] = FormOf(handle, pair, 2);
      }
    }
    iconv_close(handle);
  }

  void Append(std::string& out, std::string_view cp949) const {
    const auto* in = reinterpret_cast<const unsigned char*>(cp949.data());
    const std::size_t size = cp949.size();
    for (std::size_t at = 0; at < size;) {
      const unsigned char byte = in[at];
      if (byte < 0x80) {
        out.push_back(static_cast<char>(byte));
        ++at;
        continue;
      }
      // A pair first, as iconv reads it; else the byte alone.
      const Utf8Form* form = at + 1 < size ? &pairs_[(byte - 0x80) * 256 + in[at + 1]] : nullptr;
      std::size_t used = 2;
      if (form == nullptr || form->length == 0) {
        form = &single_[byte - 0x80];
        used = 1;
      }
      // When neither the pair nor the byte alone converts, one U+FFFD is written and one byte
      // consumed, so the next byte is tried as a fresh start.
      if (form->length == 0) {
        out.append("\xEF\xBF\xBD");
      } else {
        out.append(form->bytes, form->length);
      }
      at += used;
    }
  }

 private:
  // The form of `size` bytes when iconv reads all of them as exactly one character.
  static Utf8Form FormOf(iconv_t handle, const char* bytes, std::size_t size) {
    // Resets the converter's state so each probe starts fresh.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = size;
    char buffer[8];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    Utf8Form form{};
    // Input left unread means the bytes were not one character, so the form stays empty.
    if (iconv(handle, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
      return form;
    }
    const std::size_t written = static_cast<std::size_t>(outPtr - buffer);
    const auto lead = static_cast<unsigned char>(buffer[0]);
    // The expected length comes from the UTF-8 lead byte. A pair that converts as two separate
    // characters writes more bytes than that, and is rejected.
    const std::size_t length = lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (written == 0 || written != length || length > sizeof form.bytes) return form;
    std::copy_n(buffer, written, form.bytes);
    form.length = static_cast<std::uint8_t>(written);
    return form;
  }

  // 128 single entries and 32768 pair entries of 4 bytes each, about 128 KiB in one static object.
  Utf8Form single_[0x80];
  Utf8Form pairs_[0x80 * 256];
};

const Cp949Table& Table() {
  // Built on the first call; C++ makes this initialization thread-safe, and a constructor that
  // throws is retried on the next call.
  static const Cp949Table table;
  return table;
}

}  // namespace

void appendUtf8(std::string& out, std::string_view cp949) { Table().Append(out, cp949); }

}  // namespace kovo::text
