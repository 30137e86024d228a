// The language's named constants, loaded once at start-up from the
// application's 'Q7K#' string lists. Each item reads "name:value" or
// "name:value:k" with a kind letter k: i or l longint, r real, s
// fixed-length string, t text; anything else (or no kind) a longint. Items
// without a colon are not constants and are skipped.
//
// Resources with an id below 15,000 are the program's own and count once
// even when an extension file carries another copy; ids of 15,000 and above
// belong to extensions and are always read.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace shell {

inline constexpr ResType kConstantsResType = 'Q7K#';
inline constexpr SInt16 kSharedConstantsIdStart = 15000;
// Longest name a constant keeps (a variable name's limit), and the longest
// text read for a name or a string value.
inline constexpr size_t kConstantNameLimit = 31;
inline constexpr size_t kConstantTextLimit = 80;

enum class ConstantKind { kLongint, kReal, kFixedString, kText };

struct ApplicationConstant {
  std::string name;  // Mac Roman, at most kConstantNameLimit characters
  ConstantKind kind = ConstantKind::kLongint;
  SInt32 longint = 0;
  double real = 0.0;
  std::string text;       // fixed string or text
  SInt16 stringSize = 0;  // fixed string: its length plus one
  SInt32 resourceId = 0;  // the 'Q7K#' it came from
  SInt16 itemIndex = 0;   // its item in that list (from 1)
};

// Fills the constants table from the 'Q7K#' lists of the resource chain,
// starting at the application's resource file when one is recorded. A name
// read again replaces the earlier value.
void LoadConstantsResources();
void DisposeConstantsTable();
// The constant of that name (compared without case), or null.
const ApplicationConstant* FindConstant(const std::string& name);
const std::vector<ApplicationConstant>& ConstantsTable();

// The constant whose name equals `name` as variable names compare (the
// database sort order, as the language finds names), or null. The order is
// worked out on the first lookup after a load and after ResortConstantNames,
// which a change of sort order calls.
const ApplicationConstant* FindConstantByVariableName(ConstStr255Param name);
void ResortConstantNames();

// Parses one item into *out (resource id and item left alone); false when
// the item holds no colon. decimalSeparator is the system's.
bool ParseConstantItem(const std::string& item, char decimalSeparator, ApplicationConstant* out);

// String n (from 1) of a handle holding a 16-bit big-endian count and then
// length-prefixed strings; empty when the handle is null or n is out of
// range or past the handle's end.
void GetIndPascalString(StringPtr out, Handle list, SInt16 n);

}  // namespace shell
