// An exact name costs one lstat; only a name that is not there exactly reads
// its folder. Names are compared by NFD(fold(NFD(name))), Unicode's canonical
// caseless form but with simple (one code point to one) folding; plain ASCII
// names take a shortcut that gives the same answer.
#include "platform/FileNameLookup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace {

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

std::optional<std::u16string> Normalized(const std::u16string& s) {
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
  if (U_FAILURE(err)) return std::nullopt;
  const UChar* src = reinterpret_cast<const UChar*>(s.data());
  int32_t need = unorm2_normalize(nfd, src, int32_t(s.size()), nullptr, 0, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::nullopt;
  std::u16string out(size_t(need), u'\0');
  err = U_ZERO_ERROR;
  unorm2_normalize(nfd, src, int32_t(s.size()), reinterpret_cast<UChar*>(out.data()), need, &err);
  if (U_FAILURE(err)) return std::nullopt;
  return out;
}

// Simple case folding, one code point to one, as the design's file system
// folded: "Straße" and "STRASSE" stay different names.
std::u16string Folded(const std::u16string& s) {
  std::u16string out;
  out.reserve(s.size());
  int32_t i = 0;
  const int32_t length = int32_t(s.size());
  while (i < length) {
    UChar32 c;
    U16_NEXT(s.data(), i, length, c);
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (U_IS_BMP(c)) {
      out += char16_t(c);
    } else {
      out += char16_t(U16_LEAD(c));
      out += char16_t(U16_TRAIL(c));
    }
  }
  return out;
}

// The canonical caseless form of a UTF-8 name; nothing for invalid UTF-8.
std::optional<std::u16string> CaselessKey(std::string_view utf8) {
  UErrorCode err = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, utf8.data(), int32_t(utf8.size()), &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::nullopt;
  std::u16string units(size_t(length), u'\0');
  err = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(units.data()), length, &length, utf8.data(),
                int32_t(utf8.size()), &err);
  if (U_FAILURE(err)) return std::nullopt;
  std::optional<std::u16string> key = Normalized(units);
  if (key) key = Normalized(Folded(*key));
  return key;
}

// Compares against a key made once for the name looked up.
class CaselessName {
 public:
  explicit CaselessName(std::string_view name)
      : name_(name), ascii_(IsAscii(name)), key_(ascii_ ? std::nullopt : CaselessKey(name)) {}

  bool Matches(std::string_view other) const {
    if (ascii_ && IsAscii(other)) return AsciiEqualIgnoringCase(name_, other);
    if (!key_ && !ascii_) return false;  // not UTF-8: exact matches only
    std::optional<std::u16string> mine = ascii_ ? CaselessKey(name_) : key_;
    std::optional<std::u16string> theirs = CaselessKey(other);
    return mine && theirs && *mine == *theirs;
  }

 private:
  std::string_view name_;
  bool ascii_;
  std::optional<std::u16string> key_;
};

std::string Join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

bool platform::NamesMatchIgnoringCase(std::string_view a, std::string_view b) {
  return a == b || CaselessName(a).Matches(b);
}

OSErr platform::LookUpName(const std::string& folderPosix, std::string_view posixName,
                           std::string* found) {
  *found = std::string(posixName);
  struct stat st;
  if (lstat(Join(folderPosix, posixName).c_str(), &st) == 0 || errno != ENOENT) return noErr;
  DIR* dir = opendir(folderPosix.c_str());
  if (!dir) return noErr;
  const CaselessName wanted(posixName);
  std::vector<std::string> matches;
  while (dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (wanted.Matches(name)) matches.emplace_back(name);
  }
  closedir(dir);
  if (matches.size() > 1) return dupFNErr;
  if (matches.size() == 1) *found = matches.front();
  return noErr;
}

OSErr platform::LookUpPath(std::string* posixPath) {
  struct stat st;
  if (posixPath->empty() || (*posixPath)[0] != '/' || lstat(posixPath->c_str(), &st) == 0)
    return noErr;
  std::string resolved = "/";
  size_t at = 1;
  while (at < posixPath->size()) {
    size_t slash = posixPath->find('/', at);
    if (slash == std::string::npos) slash = posixPath->size();
    std::string_view component(posixPath->data() + at, slash - at);
    at = slash + 1;
    if (component.empty()) continue;
    std::string found;
    if (OSErr err = LookUpName(resolved, component, &found)) return err;
    resolved = Join(resolved, found);
    if (found == component && lstat(resolved.c_str(), &st) != 0) {
      // Nothing below a missing folder can match: the rest stays as given.
      if (at < posixPath->size()) resolved += posixPath->substr(at - 1);
      break;
    }
  }
  *posixPath = resolved;
  return noErr;
}
