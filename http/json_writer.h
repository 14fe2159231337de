// A streaming JSON writer: appends members straight to a string in the order they are written,
// without building a tree first. Texts always come out as valid UTF-8 JSON strings (malformed
// bytes become U+FFFD) and numbers use the shortest text that reads back as the same double,
// with "." whatever the locale. Used for the state document, whose size grows with the register.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tandaro::http {

class TJsonWriter {
 public:
  TJsonWriter() = default;

  TJsonWriter& BeginObject();
  TJsonWriter& EndObject();
  TJsonWriter& BeginArray();
  TJsonWriter& EndArray();
  // The name of the next member inside an object.
  TJsonWriter& Key(std::string_view name);

  TJsonWriter& String(std::string_view text);
  TJsonWriter& Number(double value);  // non-finite values are written as null
  TJsonWriter& Int(int64_t value);
  // The number with exactly `decimals` digits after the point (an amount as 100.50).
  TJsonWriter& Fixed(double value, int decimals);
  TJsonWriter& Bool(bool value);
  TJsonWriter& Null();

  // Shorthands for a member: Key(name) then the value.
  TJsonWriter& Member(std::string_view name, std::string_view text) { return Key(name).String(text); }
  TJsonWriter& Member(std::string_view name, const char* text) { return Key(name).String(text); }
  TJsonWriter& Member(std::string_view name, const std::string& text) { return Key(name).String(text); }
  TJsonWriter& Member(std::string_view name, double value) { return Key(name).Number(value); }
  TJsonWriter& Member(std::string_view name, int64_t value) { return Key(name).Int(value); }
  TJsonWriter& Member(std::string_view name, bool value) { return Key(name).Bool(value); }

  // Reserves room for a document of about this many bytes (saves regrowing a large one).
  void Reserve(size_t bytes) { out_.reserve(bytes); }

  const std::string& Text() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  void BeforeValue();

  std::string out_;
  std::vector<bool> first_;  // per open container: no element written yet
  bool afterKey_ = false;
};

// Appends text as a quoted JSON string (escaping quotes, backslashes and control characters,
// replacing malformed UTF-8 with U+FFFD).
void AppendJsonString(std::string& out, std::string_view text);

// Appends the shortest decimal text that reads back as exactly the same double ("." always);
// non-finite values, which JSON cannot carry, as null.
void AppendJsonNumber(std::string& out, double value);

}  // namespace tandaro::http
