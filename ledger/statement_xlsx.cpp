// Reading an Excel workbook's first worksheet (ledger/statement_xlsx.h): libzip opens the archive
// in memory, expat reads its parts.
#include "ledger/statement_xlsx.h"

#include <zip.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "ledger/mpesa_csv.h"
#include "ledger/xml_events.h"

namespace tandaro::ledger {
namespace {

using TGrid = std::vector<std::vector<std::string>>;
using TAttributes = TXmlEvents::Attributes;

constexpr char kDamagedWorkbook[] = "This Excel workbook cannot be read: it is damaged or not a workbook.";
constexpr char kWorkbookTooLarge[] =
    "This Excel workbook expands to more than 100 MB, too large for a statement: it is refused.";

enum class TPartRead { kRead, kMissing, kTooLarge, kDamaged };

// The workbook's archive, opened over the uploaded bytes (not copied), with the inflated bytes
// counted across every part read.
class TWorkbookArchive {
 public:
  explicit TWorkbookArchive(std::string_view content) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(content.data(), content.size(), 0, &error);
    if (source) {
      archive_.reset(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
      if (!archive_) zip_source_free(source);
    }
    zip_error_fini(&error);
  }
  bool IsOpen() const { return archive_ != nullptr; }

  // The sizes the archive declares for its parts, added up, against the limit.
  bool DeclaresTooMuch() const {
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t stat;
      if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0) continue;
      if (stat.valid & ZIP_STAT_SIZE) total += stat.size;
      if (total > kMaxWorkbookBytes) return true;
    }
    return false;
  }

  TPartRead Read(const std::string& name, std::string& bytes) {
    bytes.clear();
    const zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), 0);
    if (index < 0) return TPartRead::kMissing;
    const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
        zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0), &zip_fclose);
    if (!file) return TPartRead::kDamaged;
    char buffer[64 * 1024];
    for (;;) {
      const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
      if (got < 0) return TPartRead::kDamaged;
      if (got == 0) return TPartRead::kRead;
      inflated_ += static_cast<size_t>(got);
      if (inflated_ > kMaxWorkbookBytes) return TPartRead::kTooLarge;
      bytes.append(buffer, static_cast<size_t>(got));
    }
  }

 private:
  struct Closer {
    void operator()(zip_t* archive) const { zip_discard(archive); }
  };
  std::unique_ptr<zip_t, Closer> archive_;
  size_t inflated_ = 0;
};

// The text of <t> elements inside the element `item`, one entry per item (the phonetic guide
// in <rPh> left out): the shared strings.
class TSharedStrings : public TXmlEvents {
 public:
  std::vector<std::string> strings;
  void Start(const std::string& name, const TAttributes&) override {
    if (name == "si") strings.emplace_back(), inItem_ = true;
    if (name == "rPh") inGuide_ = true;
    if (name == "t") inText_ = true;
  }
  void End(const std::string& name) override {
    if (name == "si") inItem_ = false;
    if (name == "rPh") inGuide_ = false;
    if (name == "t") inText_ = false;
  }
  void Text(std::string_view text) override {
    if (inItem_ && inText_ && !inGuide_) strings.back().append(text);
  }

 private:
  bool inItem_ = false, inGuide_ = false, inText_ = false;
};

// Whether a number format shows a date or a time: the built-in ones Excel numbers 14-22 and
// 45-47, or a format code with a day, month, year, hour or second outside quotes and brackets.
bool IsDateFormat(int id, const std::string& code) {
  if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
  bool quoted = false, bracket = false;
  for (char c : code) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '[') bracket = true;
    if (!quoted && c == ']') bracket = false;
    if (!quoted && !bracket && std::string_view("dmyhsDMYHS").find(c) != std::string_view::npos)
      return true;
  }
  return false;
}

// Which cell styles (by their index in cellXfs) show a date.
class TStyles : public TXmlEvents {
 public:
  std::vector<bool> isDate;
  void Start(const std::string& name, const TAttributes& attributes) override {
    if (name == "numFmt")
      codes_[std::atoi(AttributeOf(attributes, "numFmtId").c_str())] =
          AttributeOf(attributes, "formatCode");
    if (name == "cellXfs") inCellFormats_ = true;
    if (name == "xf" && inCellFormats_) {
      const int id = std::atoi(AttributeOf(attributes, "numFmtId").c_str());
      const auto code = codes_.find(id);
      isDate.push_back(IsDateFormat(id, code == codes_.end() ? "" : code->second));
    }
  }
  void End(const std::string& name) override {
    if (name == "cellXfs") inCellFormats_ = false;
  }
  void Text(std::string_view) override {}

 private:
  std::map<int, std::string> codes_;
  bool inCellFormats_ = false;
};

// The relationship id of the workbook's first sheet, and the part each relationship targets.
class TFirstSheet : public TXmlEvents {
 public:
  std::string relationshipId;
  std::map<std::string, std::string> targets;
  void Start(const std::string& name, const TAttributes& attributes) override {
    if (name == "sheet" && relationshipId.empty()) relationshipId = AttributeOf(attributes, "id");
    if (name == "Relationship")
      targets[AttributeOf(attributes, "Id")] = AttributeOf(attributes, "Target");
  }
  void End(const std::string&) override {}
  void Text(std::string_view) override {}
};

// The column of a cell reference ("C7" is 2), or -1 when it has no letters.
int CellReferenceColumn(const std::string& reference) {
  int column = 0;
  size_t i = 0;
  for (; i < reference.size() && std::isalpha(static_cast<unsigned char>(reference[i])); ++i) {
    column = column * 26 + (std::toupper(static_cast<unsigned char>(reference[i])) - 'A' + 1);
    if (column > 16384) return -1;  // past Excel's last column
  }
  return i == 0 ? -1 : column - 1;
}

// The worksheet's cells into the grid.
class TSheet : public TXmlEvents {
 public:
  TSheet(const std::vector<std::string>& strings, const std::vector<bool>& isDate, TGrid& grid)
      : strings_(strings), isDate_(isDate), grid_(grid) {}

  void Start(const std::string& name, const TAttributes& attributes) override {
    if (name == "row") {
      const long number = std::atol(AttributeOf(attributes, "r").c_str());
      // A row without its number follows the one before.
      const size_t row = number > 0 ? static_cast<size_t>(number) : grid_.size() + 1;
      if (row > kMaxRows || row < grid_.size()) return;  // out of order or past Excel's last row
      grid_.resize(row);
      column_ = 0;
    } else if (name == "c") {
      const int column = CellReferenceColumn(AttributeOf(attributes, "r"));
      if (column >= 0) column_ = static_cast<size_t>(column);
      type_ = AttributeOf(attributes, "t");
      const size_t style = static_cast<size_t>(std::atol(AttributeOf(attributes, "s").c_str()));
      date_ = style < isDate_.size() && isDate_[style];
      value_.clear();
    } else if (name == "v" || name == "t") {
      inValue_ = true;
    }
  }

  void End(const std::string& name) override {
    if (name == "v" || name == "t") inValue_ = false;
    if (name != "c" || grid_.empty()) return;
    std::vector<std::string>& cells = grid_.back();
    if (cells.size() <= column_) cells.resize(column_ + 1);
    cells[column_] = CellText();
    ++column_;
  }

  void Text(std::string_view text) override {
    if (inValue_) value_.append(text);
  }

 private:
  static constexpr size_t kMaxRows = 1048576;

  std::string CellText() const {
    if (type_ == "s") {
      const size_t index = static_cast<size_t>(std::atol(value_.c_str()));
      return index < strings_.size() ? strings_[index] : "";
    }
    if (type_.empty() || type_ == "n") {
      double number = 0;
      if (date_ && ParseDecimal(value_, number)) return ExcelSerialTime(number);
    }
    return value_;  // an inline string, a formula's text, a plain number as stored
  }

  const std::vector<std::string>& strings_;
  const std::vector<bool>& isDate_;
  TGrid& grid_;
  size_t column_ = 0;
  std::string type_, value_;
  bool date_ = false, inValue_ = false;
};

// The part a relationship target names, from the workbook's folder ("worksheets/sheet1.xml"
// is "xl/worksheets/sheet1.xml"; "/xl/…" is taken from the archive's root).
std::string PartOfTarget(const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  return "xl/" + target;
}

}  // namespace

std::string ExcelSerialTime(double serial) {
  const long long seconds = std::llround(serial * 86400.0);
  const long long days = seconds / 86400;
  const long long inDay = seconds % 86400;
  // Serial 25569 is 1970-01-01; the civil date from days since 0000-03-01 (the proleptic
  // Gregorian calendar in 400-year eras).
  const long long z = days - 25569 + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", year, month, day,
                inDay / 3600, inDay / 60 % 60, inDay % 60);
  return text;
}

bool XlsxGrid(std::string_view content, TGrid& grid, std::string& error) {
  grid.clear();
  TWorkbookArchive archive(content);
  if (!archive.IsOpen()) return error = kDamagedWorkbook, false;
  if (archive.DeclaresTooMuch()) return error = kWorkbookTooLarge, false;

  // Each part read in turn; a part that is missing is read as empty where the workbook may
  // leave it out (shared strings, styles, relationships).
  std::string bytes;
  auto readPart = [&](const std::string& name, TXmlEvents& events, bool required) {
    switch (archive.Read(name, bytes)) {
      case TPartRead::kTooLarge: error = kWorkbookTooLarge; return false;
      case TPartRead::kDamaged: error = kDamagedWorkbook; return false;
      case TPartRead::kMissing:
        if (required) error = "This Excel workbook has no worksheet.";
        return !required;
      case TPartRead::kRead: break;
    }
    if (ReadXml(bytes, events)) return true;
    error = kDamagedWorkbook;
    return false;
  };

  TFirstSheet first;
  if (!readPart("xl/workbook.xml", first, false) ||
      !readPart("xl/_rels/workbook.xml.rels", first, false))
    return false;
  const auto target = first.targets.find(first.relationshipId);
  const std::string sheetPart =
      target == first.targets.end() ? "xl/worksheets/sheet1.xml" : PartOfTarget(target->second);
  TSharedStrings strings;
  TStyles styles;
  if (!readPart("xl/sharedStrings.xml", strings, false) || !readPart("xl/styles.xml", styles, false))
    return false;
  TSheet sheet(strings.strings, styles.isDate, grid);
  return readPart(sheetPart, sheet, true);
}

}  // namespace tandaro::ledger
