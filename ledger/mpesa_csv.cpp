/*
 * Turns the raw bytes of a file into checked lines, a line into fields, and a field's text into a
 * number. Next takes bytes from a fixed 64 KiB buffer and calls Fill only when pos_ has reached
 * len_, so one line may be pieced together from several reads. The buffer position, the end flag
 * and skipLf_ carry over from one call to the next. The free functions keep no state and work on
 * whatever text they are handed.
 */
#include "ledger/mpesa_csv.h"

#include <charconv>
#include <cstdint>
#include <cmath>

#include "platform/paths.h"

namespace tandaro::ledger {

CsvLineReader::CsvLineReader(const std::string& path) : buf_(64 * 1024) {
  // On Linux fopen can open a folder for reading and only the reads then fail, so folders are
  // turned away first and file_ stays null.
  if (tandaro::paths::FolderExists(path)) return;
  file_.reset(std::fopen(path.c_str(), "rb"));
}

bool CsvLineReader::Fill() {
  if (eof_ || !file_) return false;
  len_ = std::fread(buf_.data(), 1, buf_.size(), file_.get());
  pos_ = 0;
  // fread gives 0 at the end of the file and on an error alike; eof_ makes either one final.
  if (len_ == 0) {
    eof_ = true;
    return false;
  }
  return true;
}

bool CsvLineReader::Next(std::string& line, bool& usable) {
  line.clear();
  usable = true;
  bool any = false;       // saw at least one byte or a line break of this line
  bool tooLong = false;
  bool hasNul = false;
  for (;;) {
    // Running out of bytes here still returns a last line that has no line break, because any is
    // already true by then.
    if (pos_ >= len_ && !Fill()) break;
    // The LF of a CR LF pair may be the first byte of the next buffer, so it is skipped only after
    // the refill. The flag is cleared first, so CR LF LF still yields an empty second line.
    if (skipLf_) {
      skipLf_ = false;
      if (buf_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    // Scan this buffer for the line's end.
    const char* start = buf_.data() + pos_;
    const char* end = buf_.data() + len_;
    const char* p = start;
    while (p < end && *p != '\n' && *p != '\r') ++p;
    const size_t chunk = static_cast<size_t>(p - start);
    if (chunk > 0) {
      any = true;
      if (!tooLong) {
        // The loop keeps consuming an over-long line up to its break, so the next call starts on a
        // fresh line. Exactly 65536 bytes still pass.
        if (line.size() + chunk > kMaxLineBytes) {
          tooLong = true;
          line.clear();
          line.shrink_to_fit();
        } else {
          line.append(start, chunk);
        }
      }
    }
    pos_ += chunk;
    if (p < end) {  // a line break ends the line
      any = true;
      skipLf_ = (*p == '\r');
      ++pos_;
      break;
    }
  }
  // A blank line has set any through its line break, so it comes back as a usable empty line and
  // not as the end.
  if (!any) return false;
  if (!tooLong) hasNul = line.find('\0') != std::string::npos;
  if (tooLong || hasNul || !IsValidUtf8(line)) {
    usable = false;
    line.clear();
  }
  return true;
}

std::vector<std::string> SplitCsvLine(std::string_view line) {
  std::vector<std::string> fields;
  size_t i = 0;
  const size_t n = line.size();
  for (;;) {
    std::string field;
    if (i < n && line[i] == '"') {
      ++i;
      while (i < n) {
        if (line[i] == '"') {
          // For example "a ""b"", c",5 gives the two fields a "b", c and 5.
          if (i + 1 < n && line[i + 1] == '"') {
            field.push_back('"');
            i += 2;
          } else {
            ++i;
            break;
          }
        } else {
          field.push_back(line[i++]);
        }
      }
    }
    while (i < n && line[i] != ',') field.push_back(line[i++]);
    fields.push_back(std::move(field));
    // Leaving only after a push means that an empty line gives one empty field.
    if (i >= n) break;
    ++i;  // the comma; a trailing comma leaves one more, empty field
  }
  return fields;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t cp;
    // C0 and C1 could only start overlong two-byte forms, so leaving them out here spares the
    // range check below a two-byte case.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (extra >= n - i) return false;  // truncated sequence
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The bytes E2 82 AC build 0x2, 0x82, then 0x20AC and pass; E0 80 80 builds 0 and is refused
    // as overlong.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

bool ParseDecimal(std::string_view s, double& value) {
  value = 0;
  // std::from_chars does not accept a leading plus, so it is dropped first.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  // Only digits, sign, point and exponent: no "inf", "nan" or hexadecimal forms.
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return false;
  }
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // from_chars stops at the first character it cannot use: "1.2.3" parses as 1.2 with text left
  // over, which the pointer check refuses.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace tandaro::ledger
