// Reading M-Pesa statement CSV files: a streaming line reader whose memory is bounded by one
// line, and the field splitter for one line.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tandaro::ledger {

// Reads a file line by line (line breaks LF, CR LF or a lone CR). A line longer than
// kMaxLineBytes, one holding a NUL byte and one that is not valid UTF-8 is reported as unusable;
// the reader discards the rest of an over-long line without holding it.
class CsvLineReader {
 public:
  static constexpr size_t kMaxLineBytes = 64 * 1024;

  // Opens the file; IsOpen() tells whether that worked (a folder does not count as a file).
  explicit CsvLineReader(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }

  // Reads the next line into `line` (without its line break). Returns false at the end of the
  // file or on a read error. `usable` is false for an over-long, NUL-holding or non-UTF-8 line,
  // whose text is then not returned.
  bool Next(std::string& line, bool& usable);

 private:
  bool Fill();

  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::vector<char> buf_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool eof_ = false;
  bool skipLf_ = false;  // the previous line ended in CR: a following LF belongs to it
};

// Splits one line on commas. A field that begins with a double quote runs to the matching
// closing quote and may hold commas; two double quotes inside it stand for one. Text after the
// closing quote up to the next comma is kept as it is; an unclosed quote runs to the line's end.
std::vector<std::string> SplitCsvLine(std::string_view line);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool IsValidUtf8(std::string_view s);

// Reads a decimal number as a statement writes amounts: optional sign, digits, optional "."
// and decimals, optional exponent; the whole text must be the number. Thousands separators must
// have been removed first. Returns false (and 0) for anything else, including NaN and infinity.
bool ParseDecimal(std::string_view s, double& value);

}  // namespace tandaro::ledger
