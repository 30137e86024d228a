/*
 * Turns the text arguments of the data verbs into field names, comparisons, sort levels and typed
 * values. It works in two stages: ParseCliCriteria, ParseCliSortOrder and ParseCliFieldName look
 * at the text alone, so errors of form can be told without knowing the table, while
 * CliCriterionValue and CliSavedFieldValue need the field's definition to convert a value. A
 * criterion therefore carries its value as typed until the second stage. The functions that can
 * fail answer false and put a sentence for the user into *message.
 */
#include "client/cli/CliCriteria.h"

#include <charconv>
#include <cstring>

#include "client/cli/CliValues.h"

namespace q7cli {

namespace {

using q7client::FieldValue;

constexpr const char* kCriteriaSyntaxHint =
    "write FIELD OP VALUE, OP one of = # > >= < <=, joined by & (and), | (or) or # (except)";

// Spelled out instead of using isspace(), which depends on the locale and is undefined for the
// negative char values that UTF-8 bytes can have.
bool IsCriteriaSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Answers a view into the caller's text, not a copy, so that text has to outlive the result. A
// text of nothing but spaces becomes empty.
std::string_view TrimCriteriaSpaces(std::string_view s) {
  while (!s.empty() && IsCriteriaSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsCriteriaSpace(s.back())) s.remove_suffix(1);
  return s;
}

size_t SkipCriteriaSpaces(std::string_view s, size_t at) {
  while (at < s.size() && IsCriteriaSpace(s[at])) ++at;
  return at;
}

// Answers false in every case, so a caller can set the message and fail in one return statement.
bool CriteriaFail(std::string* message, std::string text) {
  *message = std::move(text);
  return false;
}

std::string QuotedPart(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The comparison that starts at `at` (one or two characters); 0 for none.
uint8_t ReadComparison(std::string_view s, size_t at, size_t* length) {
  // Looks one character ahead, but only when there is one.
  const bool orEqual = at + 1 < s.size() && s[at + 1] == '=';
  *length = 1;
  switch (s[at]) {
    case '=': return q7client::kCompareEqual;
    // The sign # has two meanings, told apart by place: after a field it is "not equal", after a
    // value it joins with "except" (JoinOf).
    case '#': return q7client::kCompareNotEqual;
    case '>':
      if (orEqual) *length = 2;
      return orEqual ? q7client::kCompareGreaterOrEqual : q7client::kCompareGreater;
    case '<':
      if (orEqual) *length = 2;
      return orEqual ? q7client::kCompareLessOrEqual : q7client::kCompareLess;
    default: return 0;
  }
}

// The 0 for "no join" is also used as a plain test, for where an unquoted value ends and for
// whether a value is missing.
uint8_t JoinOf(char c) {
  switch (c) {
    case '&': return q7client::kJoinAnd;
    case '|': return q7client::kJoinOr;
    case '#': return q7client::kJoinExcept;
    default: return 0;
  }
}

// The value that starts at `at`: a text in quotes up to its closing quote
// (\" and \\ inside), else everything up to a space or a join. Answers the
// position after it, or npos for a text left open.
size_t ValueEnd(std::string_view s, size_t at) {
  // Reads s[at] unchecked, so the caller must have made sure that the text does not end here.
  if (s[at] == '"') {
    for (size_t i = at + 1; i < s.size(); ++i) {
      // Steps over the character after a backslash, so an escaped quote does not close the text.
      // In "a\"b" the quote at index 3 is skipped and the one at index 5 closes, which gives 6.
      if (s[i] == '\\') {
        ++i;
      } else if (s[i] == '"') {
        return i + 1;
      }
    }
    return std::string_view::npos;
  }
  // An unquoted value needs no space before a join: in A=10&B=2 the first value ends at the & and
  // is 10.
  size_t end = at;
  while (end < s.size() && !IsCriteriaSpace(s[end]) && JoinOf(s[end]) == 0) ++end;
  return end;
}

// One line from *at; moves *at past the line and what joins it to the next
// (*join receives that join, 0 at the end).
bool ParseCriterionLine(std::string_view s, size_t* at, bool first, uint8_t previousJoin,
                        CliCriterionText* line, uint8_t* join, std::string* message) {
  // Only for the message about a criterion that is missing after a join.
  const char* joinText = previousJoin == q7client::kJoinOr       ? "|"
                         : previousJoin == q7client::kJoinExcept ? "#"
                                                                 : "&";
  // The field is everything up to the first comparison or join sign, so a name may contain spaces
  // without quotes, but none of these signs.
  size_t op = *at;
  while (op < s.size() && std::strchr("=#<>&|", s[op]) == nullptr) ++op;
  const std::string_view fieldText = TrimCriteriaSpaces(s.substr(*at, op - *at));
  // Nothing stands where a criterion should. "A = 1 &" ends up here on its second line and reports
  // what is missing after "&"; "& A = 1" reports it before "&". A leading # is left to the check
  // for a missing field, as it may be meant as a comparison.
  if (fieldText.empty() && (op == s.size() || s[op] == '&' || s[op] == '|')) {
    if (first && op == s.size())
      return CriteriaFail(message, "no criteria: " + std::string(kCriteriaSyntaxHint));
    return CriteriaFail(message, std::string("a criterion is missing ") +
                                     (first ? "before " + QuotedPart(s.substr(op, 1))
                                            : "after " + QuotedPart(joinText)));
  }
  if (op == s.size() || s[op] == '&' || s[op] == '|')
    return CriteriaFail(
        message, "no comparison after " + QuotedPart(fieldText) + ": " + kCriteriaSyntaxHint);
  if (fieldText.empty())
    return CriteriaFail(
        message, "no field before " + QuotedPart(s.substr(op, 1)) + ": " + kCriteriaSyntaxHint);
  if (!ParseCliFieldName(fieldText, &line->field, message)) return false;

  // The checks above leave only = # < or > at this position, so a comparison is always found.
  size_t opLength = 1;
  line->comparison = ReadComparison(s, op, &opLength);
  size_t pos = SkipCriteriaSpaces(s, op + opLength);
  // Catches a comparison that goes on after the part already read, such as "==", "=>", "<>" or ">
  // =" with a space. Without this the second sign would become part of the value.
  if (pos < s.size() && std::strchr("=<>", s[pos]) != nullptr) {
    size_t end = pos;
    while (end < s.size() && std::strchr("=<>#", s[end]) != nullptr) ++end;
    return CriteriaFail(message, QuotedPart(s.substr(op, end - op)) +
                                     " is no comparison: the comparisons are = # > >= < <=");
  }
  if (pos == s.size() || JoinOf(s[pos]) != 0)
    return CriteriaFail(message, "no value after " + QuotedPart(s.substr(op, opLength)) + " of " +
                                     QuotedPart(fieldText));
  const size_t valueEnd = ValueEnd(s, pos);
  if (valueEnd == std::string_view::npos)
    return CriteriaFail(message,
                        "the text " + std::string(s.substr(pos)) + " lacks its closing quote");
  // Kept with its quotes and escapes, because only the field's type decides later how it is to be
  // read.
  line->value = std::string(s.substr(pos, valueEnd - pos));

  pos = SkipCriteriaSpaces(s, valueEnd);
  *join = 0;
  if (pos < s.size()) {
    *join = JoinOf(s[pos]);
    // Typical for a text without quotes: in Name = two words the value ends after "two", and
    // "words" is neither a join nor the end.
    if (*join == 0)
      return CriteriaFail(message, "unexpected " + QuotedPart(TrimCriteriaSpaces(s.substr(pos))) +
                                       " after the value " + line->value +
                                       " (a text goes in quotes; criteria are joined by &, | "
                                       "or #)");
    // Steps past the join even when nothing follows it. The nonzero *join makes the caller ask for
    // another line, and that call reports the missing criterion.
    ++pos;
  }
  *at = pos;
  return true;
}

bool ParseCliInteger64(std::string_view text, int64_t* value) {
  // from_chars accepts a minus sign but no plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  // Both conditions are needed: a number too large for 64 bits sets the error, while "12x"
  // converts without one but stops before the x.
  return error == std::errc() && end == text.data() + text.size();
}

// Words the refusal alike for all field types and answers false for the caller to return.
bool CriterionValueMisfit(const CliFieldDefinition& field, std::string_view text,
                          const char* wanted, std::string* message) {
  *message = field.name + " (" + CliFieldTypeName(field.type) + ") takes " + wanted + ", not " +
             std::string(text);
  return false;
}

}  // namespace

bool ParseCliFieldName(std::string_view text, CliFieldName* name, std::string* message) {
  text = TrimCriteriaSpaces(text);
  *name = CliFieldName();
  if (text.empty()) return CriteriaFail(message, "a field name is missing");
  // Without a leading bracket the whole text is the field, and the table stays empty from the
  // reset above.
  if (text.front() != '[') {
    name->field = std::string(text);
    return true;
  }
  // The first ] closes the table's name. "[Orders] Total" gives table Orders and field Total, as
  // both parts are trimmed.
  const size_t close = text.find(']');
  if (close == std::string_view::npos)
    return CriteriaFail(message, QuotedPart(text) + " lacks the ] that closes its table's name");
  const std::string_view table = TrimCriteriaSpaces(text.substr(1, close - 1));
  const std::string_view field = TrimCriteriaSpaces(text.substr(close + 1));
  if (table.empty())
    return CriteriaFail(message, "no table between [ and ] in " + QuotedPart(text));
  if (field.empty()) return CriteriaFail(message, "no field after " + QuotedPart(text));
  // Written only after both parts have passed, so a refused name leaves no half-filled result.
  name->table = std::string(table);
  name->field = std::string(field);
  return true;
}

// Each line stores the join that stands before it. For "A = 1 | B = 2" the first line gets
// kJoinAnd as its start value and the second kJoinOr; the 0 after the 2 ends the loop. On failure
// the lines read so far remain in the vector, so it is of use only when the answer is true.
bool ParseCliCriteria(std::string_view text, std::vector<CliCriterionText>* lines,
                      std::string* message) {
  lines->clear();
  size_t at = 0;
  uint8_t join = q7client::kJoinAnd;
  do {
    // Checked before a further line is read, so exactly kMaxCriterionLines are accepted and the
    // next one is refused.
    if (lines->size() == q7client::kMaxCriterionLines)
      return CriteriaFail(message, "a query takes at most " +
                                       std::to_string(q7client::kMaxCriterionLines) + " criteria");
    CliCriterionText line;
    line.conjunction = join;
    uint8_t next = 0;
    if (!ParseCriterionLine(text, &at, lines->empty(), join, &line, &next, message)) return false;
    lines->push_back(std::move(line));
    join = next;
  } while (join != 0);
  return true;
}

namespace {

// The value of `text` for the field, a text or alpha value of at most
// `textLimit` bytes (in the server's character set).
bool CliTypedFieldValue(std::string_view text, const CliFieldDefinition& field, size_t textLimit,
                        FieldValue* value, std::string* message) {
  using namespace q7client;
  // Handled apart from the typed values so that the full 64-bit range is accepted: 5000000000 is
  // fine here, but too large for a longint.
  if (field.type == kFieldInteger64) {
    int64_t n = 0;
    if (!ParseCliInteger64(text, &n))
      return CriterionValueMisfit(field, text, "an integer", message);
    *value = IntegerValue(kFieldInteger64, n);
    return true;
  }
  CliTypedValue typed;
  std::string why;
  // A failed parse is not reported at once, because the message depends on the field's type. The
  // parser's own reason is used only for a text that is in quotes.
  const bool parsed = ParseCliTypedValue(text, &typed, &why);
  switch (field.type) {
    case kFieldAlpha:
    case kFieldText:
      if (!parsed && text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        // In quotes, yet no text: say why.
        *message = "the value for " + field.name + ": " + why;
        return false;
      }
      if (!parsed || typed.type != kCliText)
        return CriterionValueMisfit(field, text, "a text in quotes (\"...\")", message);
      // Measures the converted text, without its quotes and escapes, not the argument as typed.
      if (typed.text.size() > textLimit) {
        *message = "the value " + std::string(text) + " for " + field.name + " is longer than " +
                   std::to_string(textLimit) + " characters";
        return false;
      }
      *value = AlphaValue(typed.text);
      // AlphaValue serves both kinds of text, so the field's own type is put in afterwards.
      value->type = field.type;
      return true;
    case kFieldReal:
      // A whole number is accepted for a real field, so 12 becomes 12.0.
      if (!parsed || (typed.type != kCliReal && typed.type != kCliLongint))
        return CriterionValueMisfit(field, text, "a number", message);
      *value = RealValue(typed.type == kCliReal ? typed.real : double(typed.integer));
      return true;
    case kFieldInteger:
      // The typed value may be wider than the field: 40000 is a valid longint but does not fit in
      // 16 bits.
      if (!parsed || typed.type != kCliLongint || typed.integer < -32768 || typed.integer > 32767)
        return CriterionValueMisfit(field, text, "an integer from -32768 to 32767", message);
      *value = IntegerValue(kFieldInteger, typed.integer);
      return true;
    case kFieldLongint:
      if (!parsed || typed.type != kCliLongint)
        return CriterionValueMisfit(field, text, "an integer of 32 bits", message);
      *value = IntegerValue(kFieldLongint, typed.integer);
      return true;
    case kFieldDate:
      if (!parsed || typed.type != kCliDate)
        return CriterionValueMisfit(field, text, "a date, !YYYY-MM-DD!", message);
      *value = DateFieldValue(typed.day, typed.month, typed.year);
      return true;
    case kFieldTime:
      if (!parsed || typed.type != kCliTime)
        return CriterionValueMisfit(field, text, "a time, ?H:MM:SS?", message);
      *value = IntegerValue(kFieldTime, typed.integer);
      return true;
    case kFieldBoolean:
      if (!parsed || typed.type != kCliBoolean)
        return CriterionValueMisfit(field, text, "true or false", message);
      *value = IntegerValue(kFieldBoolean, typed.integer);
      return true;
    default: return false;
  }
}

// Has to list the same types as CliTypedFieldValue handles. A type added only here would reach
// that function's default and fail without a message.
bool CliFieldTypeTyped(uint8_t type) {
  using namespace q7client;
  switch (type) {
    case kFieldAlpha:
    case kFieldText:
    case kFieldReal:
    case kFieldInteger:
    case kFieldLongint:
    case kFieldInteger64:
    case kFieldDate:
    case kFieldTime:
    case kFieldBoolean: return true;
    default: return false;
  }
}

}  // namespace

bool CliCriterionValue(std::string_view text, const CliFieldDefinition& field, FieldValue* value,
                       std::string* message) {
  if (!CliFieldTypeTyped(field.type)) {
    *message = field.name + " (" + CliFieldTypeName(field.type) +
               ") is a kind of field that a query does not compare";
    return false;
  }
  // A query's value travels in a criterion line's 80 bytes.
  return CliTypedFieldValue(text, field, 80, value, message);
}

// Like CliCriterionValue, but the limit for texts comes from the field: an alpha field of length
// 20 takes 20 bytes, one with no length given 255, and a text field 32767. For the other types the
// limit has no effect.
bool CliSavedFieldValue(std::string_view text, const CliFieldDefinition& field, FieldValue* value,
                        std::string* message) {
  if (!CliFieldTypeTyped(field.type)) {
    *message = field.name + " (" + CliFieldTypeName(field.type) +
               ") is a kind of field that q7cli does not write";
    return false;
  }
  // The server would cut a longer alpha value to the field's length.
  const size_t limit = field.type == q7client::kFieldAlpha && field.length > 0
                           ? size_t(field.length)
                           : size_t(q7client::kFieldAlpha == field.type ? 255 : 32767);
  return CliTypedFieldValue(text, field, limit, value, message);
}

// Takes a direction as an argument of its own or attached to the field, so "Name" "<" and "Name<"
// both sort descending by Name.
bool ParseCliSortOrder(const std::vector<std::string>& args, std::vector<CliSortText>* levels,
                       std::string* message) {
  levels->clear();
  // True while the latest field already has its direction, so in "Name < >" the second sign is
  // refused instead of replacing the first.
  bool directionGiven = false;
  for (const std::string& arg : args) {
    if (arg == ">" || arg == "<") {
      if (levels->empty() || directionGiven)
        return CriteriaFail(message,
                            "the direction " + QuotedPart(arg) + " has no field before it");
      levels->back().descending = arg == "<";
      directionGiven = true;
      continue;
    }
    std::string_view text = arg;
    CliSortText level;
    directionGiven = false;
    // The sign is cut off before the name is parsed, and marking the direction as given makes a
    // separate sign after "Name<" an error.
    if (text.size() > 1 && (text.back() == '>' || text.back() == '<')) {
      level.descending = text.back() == '<';
      directionGiven = true;
      text.remove_suffix(1);
    }
    if (!ParseCliFieldName(text, &level.field, message)) return false;
    if (levels->size() == q7client::kMaxCriterionLines)
      return CriteriaFail(message, "a sort takes at most " +
                                       std::to_string(q7client::kMaxCriterionLines) + " fields");
    levels->push_back(std::move(level));
  }
  // Reached when there were no arguments at all; a lone sign has already been refused above.
  if (levels->empty()) return CriteriaFail(message, "no field to sort by");
  return true;
}

}  // namespace q7cli
