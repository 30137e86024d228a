// What q7cli prints: every verb builds one result as a small tree of values
// (objects keep their fields in the order the verb added them) and hands it
// to the printer, which writes it as text for a person or as JSON for a
// program. One tree for both keeps the two outputs from drifting apart.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace q7cli {

class CliValue {
 public:
  enum class Kind { kNull, kBool, kInteger, kReal, kString, kArray, kObject };

  CliValue() = default;
  static CliValue Bool(bool b);
  static CliValue Integer(int64_t n);
  // Printed in the shortest form that reads back as the same double; JSON
  // has no infinities or NaN, so those print as null there.
  static CliValue Real(double d);
  // Bytes as received; the JSON writer escapes them (see WriteJsonString).
  static CliValue String(std::string_view s);
  static CliValue Array();
  static CliValue Object();

  Kind kind() const { return kind_; }
  bool boolean() const { return integer_ != 0; }
  int64_t integer() const { return integer_; }
  double real() const { return real_; }
  const std::string& string() const { return string_; }
  const std::vector<CliValue>& items() const { return items_; }
  const std::vector<std::pair<std::string, CliValue>>& fields() const { return fields_; }

  // Appends to an array. Answers *this so that calls chain.
  CliValue& Append(CliValue item);
  // Adds a field to an object (a second field of the same name is kept too:
  // the verbs never add one).
  CliValue& Set(std::string name, CliValue value);
  // The field's value, or nullptr.
  const CliValue* Find(std::string_view name) const;

 private:
  Kind kind_ = Kind::kNull;
  int64_t integer_ = 0;
  double real_ = 0;
  std::string string_;
  std::vector<CliValue> items_;
  std::vector<std::pair<std::string, CliValue>> fields_;
};

// Writes s as a JSON string with its quotes. Quote, backslash and control
// characters are escaped; valid UTF-8 passes as it is; any other byte (the
// server's texts are not UTF-8) is written as the code point of the same
// value, so the output is always valid UTF-8 and no byte is lost.
void WriteJsonString(std::ostream& out, std::string_view s);
// One JSON document on one line, with a newline.
void WriteJson(std::ostream& out, const CliValue& value);
// For a person: an object's fields as "name: value" lines, nested objects
// indented beneath their name, an array of scalars on one line, an array of
// objects as one indented line per item ("name=value ..."). Strings print
// with their control characters shown as \n, \t or \xHH.
void WriteText(std::ostream& out, const CliValue& value);

// Bytes as lower-case hex pairs with no separator ("" for none).
std::string HexOf(const void* bytes, size_t length);
// Parses hex pairs (spaces and a leading "0x" allowed); false on an odd
// count of digits or any other character.
bool ParseHex(std::string_view text, std::vector<uint8_t>* bytes);

}  // namespace q7cli
