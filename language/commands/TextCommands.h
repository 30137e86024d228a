// The text commands: a value as text, extracting, inserting, deleting,
// replacing and overwriting characters, searching by the sort order, length
// and character codes, case and script conversion.
//
// The editing itself works on plain bytes so the routines and the
// benchmarks share it: positions are 1-based and counts are read as the
// commands read them, and no result passes kTextResultLength characters.
// None of these commands sets OK or raises an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "language/commands/CommandConventions.h"
#include "platform/MacTypes.h"

namespace language::commands {

// 12: from start (at most 0 counts as 1) for count characters (none: to the
// end; a negative count: nothing), cut at the end.
std::string SubstringOfText(std::string_view text, SInt32 start,
                            std::optional<SInt32> count = std::nullopt);
// 231: the insert before position (kept within the text); the text
// unchanged when the two together would reach the text limit.
std::string InsertIntoText(std::string_view text, std::string_view insert, SInt32 position);
// 232: without count characters from position (a negative count: none).
std::string DeleteFromText(std::string_view text, SInt32 position, SInt32 count);
// 233: the first howMany occurrences of find, by the sort order, replaced.
// An empty find or one longer than the text changes nothing; the cursor
// always moves on, so a match the comparison cannot size still ends.
std::string ReplaceInText(std::string_view text, std::string_view find,
                          std::string_view replacement, SInt32 howMany = kTextResultLength);
// 234: the characters written over the text from position on, never past
// its end; a position below 1 changes nothing.
std::string OverwriteInText(std::string_view text, std::string_view characters, SInt32 position);
// 15: the 1-based position of find in text by the sort order, 0 when absent
// (texts of one length: 1 when equal).
SInt32 PositionInText(std::string_view find, std::string_view text);
// 13 (upper) and 14 (lower) by the case settings: the database's sort-order
// code, whether its own character tables are in use, the script.
std::string ChangeTextCase(std::string_view text, bool upper);

}  // namespace language::commands
