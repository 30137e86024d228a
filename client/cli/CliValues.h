// Language values on the command line and on the wire.
//
// The arguments of `run` and the value of `setvar` are typed by a small
// syntax of q7cli's own:
//   12, -7            a longint (a number beyond 32 bits becomes a real)
//   3.25, 1e-3        a real (a '.' or an exponent makes one)
//   "text"            a text; \" and \\ inside stand for " and \ (quote the
//                     whole argument for the shell: '"two words"')
//   !2026-12-15!      a date (year-month-day); !0000-00-00! is the empty date
//   ?13:45:00?        a time (hours may pass 23)
//   true, false       a boolean
// Anything else is refused, so that a mistyped number never travels as a
// text.
//
// The wire form of a value is its type byte and then its payload, numbers
// big-endian, a real as the 80-bit extended form. This side is written from
// the layout in docs/formats/ and shares no code with the server's encoder,
// so that a misreading on one side is not repeated on the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/cli/CliOutput.h"

namespace q7cli {

using CliBytes = std::vector<uint8_t>;

// The type bytes of the wire form.
enum CliValueType : uint8_t {
  kCliReal = 1,
  kCliText = 2,
  kCliDate = 4,
  kCliUndefined = 5,
  kCliBoolean = 6,
  kCliLongint = 9,
  kCliPicture = 10,
  kCliTime = 11,
  kCliTwoDimArray = 13,
  kCliRealArray = 14,
  kCliIntegerArray = 15,
  kCliLongintArray = 16,
  kCliDateArray = 17,
  kCliTextArray = 18,
  kCliPictureArray = 19,
  kCliStringArray = 21,
  kCliBooleanArray = 22,
  kCliFixedString = 24,
  kCliBlob = 30,
};

// One argument as typed on the command line.
struct CliTypedValue {
  uint8_t type = kCliUndefined;
  double real = 0;
  int32_t integer = 0;  // longint; time in seconds; boolean 0 or 1
  std::string text;
  int16_t day = 0, month = 0, year = 0;
};

// False, with a message for the user, when the argument fits no form.
bool ParseCliTypedValue(std::string_view argument, CliTypedValue* value, std::string* message);
// Appends the value's wire form.
void AppendCliValue(CliBytes* bytes, const CliTypedValue& value);

// Reads one value in its wire form at *offset, moving past it. The result
// is {"type": name, "value": ...}: numbers, texts, dates as "YYYY-MM-DD",
// times as "HH:MM:SS", booleans; arrays as a list of their elements 1..N
// with "selected"; pictures and BLOBs by their size. False when the bytes
// end inside the value or the type is one no value has on the wire.
bool ReadCliValue(const CliBytes& bytes, size_t* offset, CliValue* value);

// The 46-byte variable descriptor: the name length-prefixed in 32 bytes, the
// element index (-1 for the whole variable) at 32, a second index at 36, the
// scope byte at 40 (1 process, 2 interprocess), a zero byte and a reference
// at 42 that means nothing between machines.
inline constexpr size_t kCliDescriptorLength = 46;
struct CliVariableName {
  std::string name;
  uint8_t scope = 1;
};
// "<>name" or "◊name" (UTF-8) names an interprocess variable, a plain name
// a process variable; local variables ("$name") belong to a running method
// and cannot be reached. False with a message for an empty or long name.
bool ParseCliVariableName(std::string_view text, CliVariableName* variable, std::string* message);
void AppendCliDescriptor(CliBytes* bytes, const CliVariableName& variable);
// The name as the user would write it back ("<>x" for an interprocess one).
std::string CliVariableNameOfDescriptor(const uint8_t* descriptor);

// A text of the wire (the server keeps texts in Mac Roman) as the text
// value q7cli prints, in UTF-8.
CliValue CliTextOfWire(std::string_view macRoman);

// A date as "YYYY-MM-DD" (the empty date "0000-00-00") and a time in
// seconds as "HH:MM:SS" (hours may pass 23; a negative time has a "-").
std::string CliDateText(int16_t day, int16_t month, int16_t year);
std::string CliTimeText(int32_t seconds);

// Big-endian numbers.
void AppendCliInt16(CliBytes* bytes, int32_t value);
void AppendCliInt32(CliBytes* bytes, int64_t value);
int16_t CliInt16At(const uint8_t* p);
int32_t CliInt32At(const uint8_t* p);

}  // namespace q7cli
