#include "shell/ApplicationConstants.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>

#include "framework/system/SortOrder.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"

namespace shell {
namespace {

std::vector<ApplicationConstant> gConstants;
// Positions in gConstants sorted by name as variable names compare; worked
// out on the first lookup after the table or the sort order changed.
std::vector<size_t> gConstantOrder;
bool gConstantOrderValid = false;

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(UInt8(a[i])) != std::tolower(UInt8(b[i]))) return false;
  return true;
}

// A name as SameName compares it: two names are the same exactly when their
// folded forms are equal.
std::string FoldedName(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) c = char(std::tolower(UInt8(c)));
  return folded;
}

SInt32 TextToLongint(const std::string& text) {
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > 0x7FFFFFFFLL) return 0x7FFFFFFF;
  if (value < -0x7FFFFFFFLL - 1) return SInt32(-0x7FFFFFFFLL - 1);
  return SInt32(value);
}

// The first "." or, without one, the first "," is the decimal point; it
// becomes the system's separator and the text is read with that separator.
double TextToReal(std::string text, char decimalSeparator) {
  size_t point = text.find('.');
  if (point == std::string::npos) point = text.find(',');
  if (point != std::string::npos) text[point] = decimalSeparator;
  // The conversion runs in the C locale: the system separator stands for
  // its decimal point, and any other "." or "," ends the number.
  for (char& c : text) {
    if (&c - text.data() == std::ptrdiff_t(point)) {
      c = '.';
    } else if (c == '.' || c == ',') {
      c = '\0';
      break;
    }
  }
  return std::strtod(text.c_str(), nullptr);
}

// Adds a constant to gConstants, or puts it in the place of the one of the
// same name; `positions` maps the folded names of gConstants to their
// positions (a table of thousands of constants would otherwise compare each
// new name with every earlier one).
void Store(ApplicationConstant constant, std::unordered_map<std::string, size_t>& positions) {
  if (constant.name.size() > kConstantNameLimit) {
    platform::Logf(platform::LogLevel::kWarning, "Constant Too Long ! (%s)", constant.name.c_str());
    constant.name.resize(kConstantNameLimit);
  }
  const auto [at, added] = positions.try_emplace(FoldedName(constant.name), gConstants.size());
  if (!added) {
    gConstants[at->second] = std::move(constant);
    return;
  }
  gConstants.push_back(std::move(constant));
}

}  // namespace

void GetIndPascalString(StringPtr out, Handle list, SInt16 n) {
  out[0] = 0;
  if (!list || !*list || n < 1) return;
  const Size size = GetHandleSize(list);
  if (size < 2) return;
  const auto* bytes = reinterpret_cast<const UInt8*>(*list);
  if (n > SInt16(platform::ReadBE16(bytes))) return;
  Size at = 2;
  for (SInt16 i = 1; i < n; ++i) {
    if (at >= size) return;
    at += 1 + bytes[at];
  }
  if (at >= size || at + 1 + bytes[at] > size) return;
  BlockMoveData(bytes + at, out, 1 + bytes[at]);
}

bool ParseConstantItem(const std::string& item, char decimalSeparator, ApplicationConstant* out) {
  const size_t colon = item.find(':');
  if (colon == std::string::npos) return false;
  out->name = item.substr(0, std::min(colon, kConstantTextLimit));
  std::string value = item.substr(colon + 1);
  char kind = 'l';
  const size_t second = value.find(':');
  if (second != std::string::npos) {
    kind = second + 1 < value.size() ? char(std::tolower(UInt8(value[second + 1]))) : '\0';
    value.resize(second);
  }
  switch (kind) {
    case 'r':
      out->kind = ConstantKind::kReal;
      out->real = TextToReal(value, decimalSeparator);
      break;
    case 's':
      out->kind = ConstantKind::kFixedString;
      out->text = value.substr(0, kConstantTextLimit);
      out->stringSize = SInt16(out->text.size() + 1);
      break;
    case 't':
      out->kind = ConstantKind::kText;
      out->text = value;
      break;
    default:  // i, l and unknown letters
      out->kind = ConstantKind::kLongint;
      out->longint = TextToLongint(value);
      break;
  }
  return true;
}

void LoadConstantsResources() {
  gConstants.clear();
  gConstantOrderValid = false;
  const ApplicationGlobals& app = AppGlobals();
  const SInt16 saved = CurResFile();
  if (app.applicationResFile > 0) UseResFile(app.applicationResFile);
  std::set<SInt16> seen;
  std::unordered_map<std::string, size_t> positions;
  const SInt16 count = CountResources(kConstantsResType);
  for (SInt16 index = 1; index <= count; ++index) {
    Handle list = GetIndResource(kConstantsResType, index);
    if (!list) continue;
    SInt16 id = 0;
    ResType type = 0;
    Str255 resName;
    GetResInfo(list, &id, &type, resName);
    if (id < kSharedConstantsIdStart && !seen.insert(id).second) continue;
    const SInt16 items =
        GetHandleSize(list) >= 2 ? SInt16(platform::ReadBE16(reinterpret_cast<UInt8*>(*list))) : 0;
    for (SInt16 item = 1; item <= items; ++item) {
      Str255 text;
      GetIndPascalString(text, list, item);
      ApplicationConstant constant;
      if (!ParseConstantItem(std::string(reinterpret_cast<const char*>(text + 1), text[0]),
                             app.systemDecimalSeparator, &constant))
        continue;
      constant.resourceId = id;
      constant.itemIndex = item;
      Store(std::move(constant), positions);
    }
  }
  UseResFile(saved);
}

void DisposeConstantsTable() {
  gConstants.clear();
  gConstantOrderValid = false;
}

const ApplicationConstant* FindConstant(const std::string& name) {
  for (const ApplicationConstant& c : gConstants)
    if (SameName(c.name, name)) return &c;
  return nullptr;
}

const std::vector<ApplicationConstant>& ConstantsTable() { return gConstants; }

void ResortConstantNames() { gConstantOrderValid = false; }

const ApplicationConstant* FindConstantByVariableName(ConstStr255Param name) {
  auto nameOf = [](size_t position, Str255 out) {
    const std::string& text = gConstants[position].name;
    out[0] = UInt8(std::min<size_t>(text.size(), 255));
    std::memcpy(out + 1, text.data(), out[0]);
  };
  if (!gConstantOrderValid) {
    gConstantOrder.resize(gConstants.size());
    for (size_t i = 0; i < gConstantOrder.size(); ++i) gConstantOrder[i] = i;
    std::stable_sort(gConstantOrder.begin(), gConstantOrder.end(), [&](size_t a, size_t b) {
      Str255 nameA, nameB;
      nameOf(a, nameA);
      nameOf(b, nameB);
      return CompareVariableNames(nameA, nameB) == kCompareBefore;
    });
    gConstantOrderValid = true;
  }
  size_t low = 0, high = gConstantOrder.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    Str255 entry;
    nameOf(gConstantOrder[middle], entry);
    const UInt8 order = CompareVariableNames(name, entry);
    if (order == kCompareEqual) return &gConstants[gConstantOrder[middle]];
    if (order == kCompareBefore)
      high = middle;
    else
      low = middle + 1;
  }
  return nullptr;
}

}  // namespace shell
