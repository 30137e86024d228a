// What q7cli prints: every verb builds one result as a small tree of values
// (objects keep their fields in the order the verb added them) and hands it
// to the printer, which writes it as text for a person or as JSON for a
// program. One tree for both keeps the two outputs from drifting apart.
//
// A value of the database or the language (a field's, a variable's) prints
// for a person in the form q7cli's input takes (CliValues.h), so that what
// one verb prints can be given back to setvar, run, query or save: true and
// false, !2026-12-19!, ?13:45:00?, numbers in their shortest exact form
// (100000, 0.1), texts as they are or, with --quoted, "in quotes". JSON
// keeps its own types (dates and times as "2026-12-19" and "13:45:00").
// The program's own answers (flags such as "masked: yes") are no such
// values and keep their words.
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
  enum class Kind { kNull, kBool, kInteger, kReal, kString, kDate, kTime, kArray, kObject };

  CliValue() = default;
  // A flag of q7cli's own answers: yes or no in text.
  static CliValue Bool(bool b);
  static CliValue Integer(int64_t n);
  // Printed in the shortest form that reads back as the same double; JSON
  // has no infinities or NaN, so those print as null there.
  static CliValue Real(double d);
  // Bytes as received; the JSON writer escapes them (see WriteJsonString).
  static CliValue String(std::string_view s);
  // Values of the database or the language (see above): a boolean prints
  // true or false, a text in quotes with --quoted, a date ("YYYY-MM-DD")
  // between ! and a time ("HH:MM:SS") between ?.
  static CliValue BooleanValue(bool b);
  static CliValue TextValue(std::string_view s);
  static CliValue DateValue(std::string_view yearMonthDay);
  static CliValue TimeValue(std::string_view hoursMinutesSeconds);
  static CliValue Array();
  static CliValue Object();

  Kind kind() const { return kind_; }
  bool boolean() const { return integer_ != 0; }
  int64_t integer() const { return integer_; }
  double real() const { return real_; }
  // A date's or a time's text too.
  const std::string& string() const { return string_; }
  // Made by one of the ...Value constructors.
  bool isValue() const { return value_; }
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
  bool value_ = false;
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
// How text output writes the values of texts.
struct CliTextStyle {
  // In quotes, with \" and \\ for a quote and a backslash and every other
  // character as it is, as q7cli's input takes a text.
  bool quoted = false;
};
// For a person: an object's fields as "name: value" lines, nested objects
// indented beneath their name, an array of scalars on one line, an array of
// objects as one indented line per item ("name=value ..."). Strings print
// with their control characters shown as \n, \t or \xHH, but for the
// quoted texts of `style`.
void WriteText(std::ostream& out, const CliValue& value, const CliTextStyle& style = {});
// A real in its shortest form that reads back as the same double, without
// an exponent from 1e-5 up to 1e16 (100000, not 1e+05); nan, inf and -inf
// for the others.
std::string CliRealText(double d);

// Bytes as lower-case hex pairs with no separator ("" for none).
std::string HexOf(const void* bytes, size_t length);
// Parses hex pairs (spaces and a leading "0x" allowed); false on an odd
// count of digits or any other character.
bool ParseHex(std::string_view text, std::vector<uint8_t>* bytes);

}  // namespace q7cli
