// The spelling bundle: the 17 entry points of SpellBundleApi.h over
// Hunspell. Built twice from this file, as the default bundle (encoded
// names) and as "nlsapinb" (plain names, Q7_SPELL_PLAIN_NAMES).
//
// A session holds the dictionaries opened in it. Main dictionaries are our
// own small files (docs/formats/spelling.md) naming a Hunspell pair beside
// them; user dictionaries are word lists, one Mac Roman word a line, which
// the session reads whole when opened and, for an addition, writes whole to
// a temporary file that is synced and renamed over the old one: a kill at
// any point leaves the old list or the new one, never a cut one. The
// session's own ignore list (0xFFFE) and change pairs (0xFFFD) are never
// written anywhere.
//
// The host hands over Mac Roman bytes. Each session maps the 256 Mac Roman
// bytes to code points once (iconv's MACINTOSH), which gives both the word
// characters (letters, and the dictionary's WORDCHARS) and the text that
// Hunspell receives, re-encoded to the dictionary's own encoding.
#include <fcntl.h>
#include <iconv.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <hunspell/hunspell.hxx>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/ui/controls/spelling/SpellBundleApi.h"

namespace {

constexpr uint16_t kVersionMajor = 1;
constexpr uint16_t kVersionMinor = 0;

// Converts bytes between two iconv encodings; false when iconv cannot.
bool Convert(const char* from, const char* to, const std::string& in, std::string* out) {
  // iconv_open takes the target encoding first, the reverse of this function's own parameter
  // order.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Sized for the worst case here, one input byte becoming one 4-byte UTF-32 unit: the 256 Mac
  // Roman bytes need 1024 and get 1032. The unused tail is cut off after the conversion.
  out->assign(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out->data();
  size_t dstLeft = out->size();
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  // Also reached when a character has no form in the target encoding. The output then still has
  // its padded size, so callers must not use it after false.
  if (r == size_t(-1)) return false;
  out->resize(out->size() - dstLeft);
  return true;
}

// Picks the shortest UTF-8 form and puts six bits in each trailing byte. U+00E9 takes the second
// branch: 0xE9 >> 6 is 3, giving C3, and the low bits 0x29 give A9. U+2019 takes the third and
// becomes E2 80 99.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (c >> 18)));
    out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

struct MainDictionary {
  std::unique_ptr<Hunspell> hunspell;
  std::string encoding;
  bool utf8 = false;
  std::set<char32_t> wordChars;
};

// For a file dictionary, words and lookup hold the same entries: words keeps the order for writing
// and listing, lookup makes the test per word fast. The session's own lists fill only lookup or
// changes, so their words stays empty.
struct UserDictionary {
  std::string path;                // empty for the session's own lists
  std::vector<std::string> words;  // in file order
  std::set<std::string> lookup;
  std::map<std::string, std::string> changes;  // 0xFFFD
};

struct Session {
  uint32_t applicationId = 0;
  uint32_t options[2] = {0, 0};
  // Code point of each Mac Roman byte, filled once by Spell_Initialize. The tables below are
  // derived from it.
  char32_t macRoman[256] = {};
  // By Mac Roman byte, kept in step with the main dictionaries: word
  // characters, letters, and the UTF-8 form.
  bool wordChar[256] = {};
  bool letter[256] = {};
  std::string utf8[256];
  std::map<uint16_t, MainDictionary> mains;
  std::map<uint16_t, UserDictionary> users;
  // Main and user dictionaries draw from this one counter, and closing a dictionary does not give
  // its id back.
  uint16_t nextId = 1;
  // The suggestions of the word last asked for, and how many were handed out.
  std::vector<std::string> suggestions;
  size_t handedOut = 0;
};

// Owns the sessions by id; erasing an entry frees the session with all its dictionaries. No lock
// is taken, so calls into the bundle must not overlap.
std::map<uint32_t, std::unique_ptr<Session>>& Sessions() {
  static std::map<uint32_t, std::unique_ptr<Session>> sessions;
  return sessions;
}

Session* Find(uint32_t session) {
  auto it = Sessions().find(session);
  return it == Sessions().end() ? nullptr : it->second.get();
}

bool IsApostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

// Fills the byte tables from the code points and the dictionaries' word
// characters.
void UpdateByteTables(Session& s) {
  for (int i = 0; i < 256; ++i) {
    const char32_t c = s.macRoman[i];
    s.letter[i] = u_isalpha(UChar32(c));
    s.wordChar[i] = s.letter[i];
    for (const auto& [id, main] : s.mains) s.wordChar[i] = s.wordChar[i] || main.wordChars.count(c);
    s.utf8[i].clear();
    AppendUtf8(c, &s.utf8[i]);
  }
}

// Keeps runs made only of extra word characters out of the check: if a dictionary lists digits
// among them, "2024" forms a word but has no letter.
bool HasLetter(const Session& s, const uint8_t* word, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (s.letter[word[i]]) return true;
  return false;
}

// The word in the dictionary's encoding; false when it has no such form.
bool ForDictionary(const Session& s, const MainDictionary& d, const std::string& macRoman,
                   std::string* out) {
  std::string utf8;
  utf8.reserve(macRoman.size() * 2);
  for (unsigned char c : macRoman) utf8 += s.utf8[c];
  if (d.utf8) {
    *out = std::move(utf8);
    return true;
  }
  return Convert("UTF-8", d.encoding.c_str(), utf8, out);
}

// A dictionary's text back in Mac Roman; false when a character has none.
bool ToMacRoman(const Session& s, const MainDictionary& d, const std::string& text,
                std::string* out) {
  std::string utf32;
  // UTF-32LE writes no byte order mark, and its units match a char32_t in memory on a
  // little-endian machine, which the memcpy below relies on.
  if (!Convert(d.utf8 ? "UTF-8" : d.encoding.c_str(), "UTF-32LE", text, &utf32)) return false;
  out->clear();
  for (size_t i = 0; i + 4 <= utf32.size(); i += 4) {
    char32_t c = 0;
    std::memcpy(&c, utf32.data() + i, 4);
    // The index of the match in the table is the Mac Roman byte itself. One character without a
    // match rejects the whole text rather than leaving a gap in it.
    const char32_t* hit = std::find(std::begin(s.macRoman), std::end(s.macRoman), c);
    if (hit == std::end(s.macRoman)) return false;
    out->push_back(char(hit - std::begin(s.macRoman)));
  }
  return true;
}

// False only when the file cannot be opened; an empty file gives an empty list. Trailing carriage
// returns and spaces are stripped, so files with CR LF line ends work, and blank lines and
// duplicates are dropped, the first occurrence keeping its place.
bool ReadWordList(const std::string& path, UserDictionary* d) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || d->lookup.count(line)) continue;
    d->lookup.insert(line);
    d->words.push_back(line);
  }
  return true;
}

// Writes the whole list beside the file, syncs it, then renames it over the
// file and syncs the folder.
bool WriteWordList(const UserDictionary& d) {
  const std::string temp = d.path + ".tmp";
  // O_TRUNC empties a temporary file that an interrupted run may have left behind.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string bytes;
  for (const std::string& w : d.words) bytes += w + "\n";
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so the loop continues from where it stopped.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    done += size_t(n);
  }
  // The contents must be on disk before the rename; otherwise a crash could leave the new name
  // pointing at an incomplete file.
  if (::fsync(fd) != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  ::close(fd);
  if (::rename(temp.c_str(), d.path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename is an entry in the folder, so the folder is synced as well. The slash is kept, so
  // that a file directly under the root gives "/" and not an empty path; a bare file name gives
  // the current folder.
  const size_t slash = d.path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : d.path.substr(0, slash + 1);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool synced = ::fsync(dir) == 0;
  ::close(dir);
  return synced;
}

// Covers the ignore list too, as its words sit in lookup like those of a file. The comparison is
// byte for byte, so an added "Foo" does not cover "foo".
bool InUserDictionary(const Session& s, const std::string& word) {
  for (const auto& [id, user] : s.users)
    if (user.lookup.count(word)) return true;
  return false;
}

// Whether a main dictionary knows the word at text (Mac Roman); scratch
// holds its encoded form, kept between calls to spare an allocation a word.
bool InMainDictionary(const Session& s, const uint8_t* text, size_t length, std::string* scratch) {
  if (s.mains.empty()) return true;  // nothing to check against
  scratch->clear();
  for (size_t i = 0; i < length; ++i) *scratch += s.utf8[text[i]];
  // One dictionary accepting the word is enough. A word that cannot be written in a dictionary's
  // encoding counts as unknown to that dictionary, and the next one is asked.
  for (const auto& [id, main] : s.mains) {
    if (main.utf8) {
      if (main.hunspell->spell(*scratch)) return true;
      continue;
    }
    std::string encoded;
    if (Convert("UTF-8", main.encoding.c_str(), *scratch, &encoded) &&
        main.hunspell->spell(encoded))
      return true;
  }
  return false;
}

// The pointer leads into the session's map, so it must be used before that pair is changed or
// removed.
const std::string* AutomaticChange(const Session& s, const std::string& word) {
  for (const auto& [id, user] : s.users) {
    auto it = user.changes.find(word);
    if (it != user.changes.end()) return &it->second;
  }
  return nullptr;
}

// Copies as many whole zero-terminated strings from `from` as fit in the
// area; answers how many were copied.
uint16_t FillBuffer(const std::vector<std::string>& strings, size_t from, SRS* result) {
  const size_t area = std::min<size_t>(result->areaSize, kSpellWorkBufferSize);
  size_t used = 0;
  uint16_t count = 0;
  for (size_t i = from; i < strings.size(); ++i) {
    const std::string& s = strings[i];
    if (used + s.size() + 1 > area) break;
    std::memcpy(result->buffer + used, s.data(), s.size());
    result->buffer[used + s.size()] = 0;
    used += s.size() + 1;
    ++count;
  }
  return count;
}

// Answers the first word from input.next that needs attention, its offset counted from there. Each
// word is tried against the change pairs, then the user lists, then the main dictionaries; one
// that passes lets the scan go on. Without a hit the offset equals the length and the word length
// is 0.
uint16_t FindWord(Session& s, const SIS& input, SRS* result) {
  // With no user entries at all, the loop avoids building a string for each word.
  bool userWords = false;
  for (const auto& [id, user] : s.users)
    userWords = userWords || !user.lookup.empty() || !user.changes.empty();
  std::string scratch;
  const uint8_t* text = input.next;
  const size_t length = input.length;
  size_t i = 0;
  while (i < length) {
    if (!s.wordChar[text[i]]) {
      ++i;
      continue;
    }
    size_t start = i;
    size_t end = i;
    // Apostrophes join a word only between word characters.
    while (end < length &&
           (s.wordChar[text[end]] ||
            (IsApostrophe(s.macRoman[text[end]]) && end + 1 < length && s.wordChar[text[end + 1]])))
      ++end;
    // Moved on before the tests, so that each continue below resumes after this word. In "don't"
    // the apostrophe joins because a word character follows; in "dogs' tails" a space follows, so
    // the word ends after "dogs", unless a dictionary lists the apostrophe as a word character.
    i = end;
    if (!HasLetter(s, text + start, end - start)) continue;
    result->wordOffset = uint16_t(start);
    result->wordLength = int16_t(end - start);
    if (userWords) {
      const std::string word(reinterpret_cast<const char*>(text + start), end - start);
      // Comes before both dictionary tests, so a change pair applies even to a word that a
      // dictionary accepts.
      if (const std::string* change = AutomaticChange(s, word)) {
        result->count = FillBuffer({*change}, 0, result);
        result->result = kSpellResultAutoChange;
        return 0;
      }
      if (InUserDictionary(s, word)) continue;
    }
    if (InMainDictionary(s, text + start, end - start, &scratch)) continue;
    result->count = 0;
    result->result = kSpellResultMisspelled;
    return 0;
  }
  result->wordOffset = uint16_t(length);
  result->wordLength = 0;
  result->count = 0;
  result->result = kSpellResultEndOfChunk;
  return 0;
}

// Mode 1 collects the suggestions for the word and hands out the first batch; mode 2 hands out the
// next batch of the same list and ignores the input word. With five suggestions and room for
// three, mode 1 answers 3 with more to come, and mode 2 answers 2 and reports the end.
uint16_t Suggest(Session& s, uint16_t mode, const SIS& input, SRS* result) {
  if (mode == 1) {
    s.suggestions.clear();
    s.handedOut = 0;
    const std::string word(reinterpret_cast<const char*>(input.next), input.length);
    std::set<std::string> seen;
    for (const auto& [id, main] : s.mains) {
      std::string encoded;
      if (!ForDictionary(s, main, word, &encoded)) continue;
      // Each dictionary adds its suggestions in Hunspell's order. Those without a Mac Roman form
      // are left out, and one offered by two dictionaries is kept once.
      for (const std::string& suggestion : main.hunspell->suggest(encoded)) {
        std::string mac;
        if (ToMacRoman(s, main, suggestion, &mac) && seen.insert(mac).second)
          s.suggestions.push_back(mac);
      }
    }
  }
  const uint16_t count = FillBuffer(s.suggestions, s.handedOut, result);
  s.handedOut += count;
  result->count = count;
  // A suggestion longer than the whole area is never handed out.
  const bool done = s.handedOut >= s.suggestions.size() || count == 0;
  result->result = done ? kSpellResultNoMoreSuggestions : kSpellResultMisspelled;
  return 0;
}

}  // namespace

// Needs no session, and each output may be null. A record must have room for four bytes.
Q7_SPELL_ENTRY Spell_Version(uint8_t* record, uint16_t* major, uint16_t* minor) {
  if (record) {
    record[0] = uint8_t(kVersionMajor);
    record[1] = uint8_t(kVersionMinor);
    record[2] = record[3] = 0;
  }
  if (major) *major = kVersionMajor;
  if (minor) *minor = kVersionMinor;
  return 0;
}

Q7_SPELL_ENTRY Spell_Initialize(uint32_t* session, uint32_t applicationId) {
  if (!session) return kSpellStatusFailed;
  auto s = std::make_unique<Session>();
  s->applicationId = applicationId;
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[size_t(i)] = char(i);
  std::string utf32;
  // Exactly 256 units are required, since the copy below relies on unit i belonging to byte i.
  if (!Convert("MACINTOSH", "UTF-32LE", all, &utf32) || utf32.size() != 256 * 4)
    return kSpellStatusFailed;
  std::memcpy(s->macRoman, utf32.data(), utf32.size());
  UpdateByteTables(*s);
  // Takes the lowest free id from 1 up, so 0 stays free to mean no session, as the dialog takes
  // it. The id of a terminated session can come back.
  uint32_t id = 1;
  while (Sessions().count(id)) ++id;
  Sessions()[id] = std::move(s);
  *session = id;
  return 0;
}

// Reflects the main dictionaries open at this moment, so the table has to be asked for again after
// one is opened or closed. The buffer must hold 256 bytes.
Q7_SPELL_ENTRY Spell_Character_Definitions(uint32_t session, uint8_t* definitions) {
  Session* s = Find(session);
  if (!s || !definitions) return kSpellStatusFailed;
  for (int i = 0; i < 256; ++i) definitions[i] = s->wordChar[i] ? 1 : 0;
  return 0;
}

Q7_SPELL_ENTRY Spell_Get_Supported_Options(uint32_t session, uint32_t* first, uint32_t* second) {
  if (!Find(session)) return kSpellStatusFailed;
  if (first) *first = 0xFFFFFFFF;
  if (second) *second = 0xFFFFFFFF;
  return 0;
}

Q7_SPELL_ENTRY Spell_Get_Options(uint32_t session, uint32_t* first, uint32_t* second) {
  Session* s = Find(session);
  if (!s) return kSpellStatusFailed;
  if (first) *first = s->options[0];
  if (second) *second = s->options[1];
  return 0;
}

Q7_SPELL_ENTRY Spell_Set_Options(uint32_t session, uint32_t first, uint32_t second) {
  Session* s = Find(session);
  if (!s) return kSpellStatusFailed;
  s->options[0] = first;
  s->options[1] = second;
  return 0;
}

Q7_SPELL_ENTRY Spell_Open_Main_Dictionary(uint32_t session, uint32_t /*language*/,
                                          const SpellFileRef* file, uint16_t* id, uint16_t* kind,
                                          uint8_t* /*buffer*/, uint32_t /*bufferSize*/) {
  Session* s = Find(session);
  if (!s || !file || !file->posixPath || !id) return kSpellStatusFailed;
  std::ifstream in(file->posixPath, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be read gives no bytes and fails here as well. At least one byte must
  // follow the header, and the name ends at its first zero byte.
  if (bytes.size() <= kSpellDictionaryNameOffset ||
      std::memcmp(bytes.data(), kSpellDictionaryMagic, sizeof kSpellDictionaryMagic) != 0)
    return kSpellStatusFailed;
  const std::string name(bytes.c_str() + kSpellDictionaryNameOffset);
  // The name must be relative and without "..", which keeps the pair in the dictionary file's own
  // folder or below it.
  if (name.empty() || name.find("..") != std::string::npos || name[0] == '/')
    return kSpellStatusFailed;
  const std::string path = file->posixPath;
  const size_t slash = path.rfind('/');
  const std::string base = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + name;
  const std::string aff = base + ".aff", dic = base + ".dic";
  // Tested beforehand because the Hunspell constructor returns no status that could report a
  // missing file.
  if (::access(aff.c_str(), R_OK) != 0 || ::access(dic.c_str(), R_OK) != 0)
    return kSpellStatusFailed;
  MainDictionary d;
  d.hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
  d.encoding = d.hunspell->get_dict_encoding();
  d.utf8 = d.encoding == "UTF-8" || d.encoding == "utf-8";
  std::string utf32;
  // If the extra word characters cannot be converted, the dictionary still opens and only letters
  // form its words.
  if (Convert(d.utf8 ? "UTF-8" : d.encoding.c_str(), "UTF-32LE", d.hunspell->get_wordchars_cpp(),
              &utf32))
    for (size_t i = 0; i + 4 <= utf32.size(); i += 4) {
      char32_t c = 0;
      std::memcpy(&c, utf32.data() + i, 4);
      d.wordChars.insert(c);
    }
  // The id is taken and the session changed only after all checks have passed, so a failed open
  // leaves the session as it was.
  const uint16_t newId = s->nextId++;
  s->mains[newId] = std::move(d);
  UpdateByteTables(*s);
  *id = newId;
  if (kind) *kind = 0;
  return 0;
}

Q7_SPELL_ENTRY Spell_Close_Main_Dictionary(uint32_t session, uint16_t id) {
  Session* s = Find(session);
  if (!s || !s->mains.erase(id)) return kSpellStatusFailed;
  UpdateByteTables(*s);
  return 0;
}

// The file must already exist, though it may be empty. The list is read once here, so later edits
// to the file by others are not seen. The byte tables need no update, as user words add no word
// characters.
Q7_SPELL_ENTRY Spell_Open_User_Dictionary(uint32_t session, uint32_t /*language*/,
                                          const SpellFileRef* file, uint16_t /*one*/,
                                          uint16_t /*kind*/, uint16_t* id) {
  Session* s = Find(session);
  if (!s || !file || !file->posixPath || !id) return kSpellStatusFailed;
  UserDictionary d;
  d.path = file->posixPath;
  if (!ReadWordList(d.path, &d)) return kSpellStatusFailed;
  const uint16_t newId = s->nextId++;
  s->users[newId] = std::move(d);
  *id = newId;
  return 0;
}

// Writes nothing, since additions to a file are saved as they are made. Closing the ignore or
// change list drops its entries, and the next addition starts a new one.
Q7_SPELL_ENTRY Spell_Close_User_Dictionary(uint32_t session, uint16_t id, uint32_t /*flag*/) {
  Session* s = Find(session);
  if (!s || !s->users.erase(id)) return kSpellStatusFailed;
  return 0;
}

Q7_SPELL_ENTRY Spell_Add_User_Dictionary(uint32_t session, uint16_t id, uint8_t* word,
                                         uint8_t* replacement) {
  Session* s = Find(session);
  if (!s || !word || !*word) return kSpellStatusFailed;
  const std::string w(reinterpret_cast<const char*>(word));
  // A line break inside a word would split it into two entries when the list file is read again.
  if (w.find('\n') != std::string::npos || w.find('\r') != std::string::npos)
    return kSpellStatusFailed;
  if (id == kSpellIgnoreList || id == kSpellChangeList) {
    UserDictionary& list = s->users[id];  // made at the first addition
    // A later pair for the same word replaces the earlier one, and a null replacement is stored as
    // an empty string.
    if (id == kSpellChangeList)
      list.changes[w] = replacement ? reinterpret_cast<const char*>(replacement) : "";
    else
      list.lookup.insert(w);
    return 0;
  }
  auto it = s->users.find(id);
  if (it == s->users.end()) return kSpellStatusFailed;
  UserDictionary& d = it->second;
  // A word already present counts as success and spares rewriting the file.
  if (d.lookup.count(w)) return 0;
  // The word joins words first because WriteWordList writes from there. It enters lookup only once
  // the write succeeds; on failure it is taken out again, so both stay equal.
  d.words.push_back(w);
  if (!WriteWordList(d)) {
    d.words.pop_back();
    return kSpellStatusFailed;
  }
  d.lookup.insert(w);
  return 0;
}

Q7_SPELL_ENTRY Spell_Del_User_Dictionary(uint32_t session, uint16_t id, uint8_t* word) {
  Session* s = Find(session);
  if (!s || !word) return kSpellStatusFailed;
  auto it = s->users.find(id);
  if (it == s->users.end()) return kSpellStatusFailed;
  UserDictionary& d = it->second;
  const std::string w(reinterpret_cast<const char*>(word));
  d.changes.erase(w);
  // Deleting a word that is not in the list is a success and touches no file.
  if (!d.lookup.erase(w)) return 0;
  d.words.erase(std::remove(d.words.begin(), d.words.end(), w), d.words.end());
  if (!d.path.empty() && !WriteWordList(d)) return kSpellStatusFailed;
  return 0;
}

// Empties the dictionary but keeps it open under its id; for a file dictionary the file is
// rewritten with no lines.
Q7_SPELL_ENTRY Spell_Clear_User_Dictionary(uint32_t session, uint16_t id) {
  Session* s = Find(session);
  if (!s) return kSpellStatusFailed;
  auto it = s->users.find(id);
  if (it == s->users.end()) return kSpellStatusFailed;
  UserDictionary& d = it->second;
  d.words.clear();
  d.lookup.clear();
  d.changes.clear();
  if (!d.path.empty() && !WriteWordList(d)) return kSpellStatusFailed;
  return 0;
}

Q7_SPELL_ENTRY Spell_Get_Entries_User_Dictionary(uint32_t session, uint16_t id, uint16_t* count) {
  Session* s = Find(session);
  if (!s || !count) return kSpellStatusFailed;
  auto it = s->users.find(id);
  if (it == s->users.end()) return kSpellStatusFailed;
  // The session's own lists leave words empty, so their entries are counted in lookup and changes.
  // The answer is capped at 65535 to fit the 16-bit result.
  const size_t n = it->second.path.empty() ? it->second.lookup.size() + it->second.changes.size()
                                           : it->second.words.size();
  *count = uint16_t(std::min<size_t>(n, 0xFFFF));
  return 0;
}

Q7_SPELL_ENTRY Spell_List_User_Dictionary(uint32_t session, uint16_t id, uint16_t first,
                                          uint16_t max, uint16_t size, uint8_t* buffer) {
  Session* s = Find(session);
  if (!s || !buffer) return kSpellStatusFailed;
  auto it = s->users.find(id);
  if (it == s->users.end()) return kSpellStatusFailed;
  size_t used = 0;
  const std::vector<std::string>& words = it->second.words;
  // first counts from 0: first 10 and max 5 cover the entries 10 to 14. The copy ends early at a
  // word that no longer fits in size bytes, and the session's own lists give nothing because their
  // words is empty.
  for (size_t i = first; i < words.size() && i < size_t(first) + max; ++i) {
    if (used + words[i].size() + 1 > size) break;
    std::memcpy(buffer + used, words[i].c_str(), words[i].size() + 1);
    used += words[i].size() + 1;
  }
  return 0;
}

// The entry for both checking and suggesting. A null text is accepted when its length is 0, and
// mode 0 then reports the end of the chunk at once.
Q7_SPELL_ENTRY Spell_Check(uint32_t session, uint16_t mode, SIS* input, SRS* result) {
  Session* s = Find(session);
  if (!s || !input || !result || !result->buffer || (input->length && !input->next))
    return kSpellStatusFailed;
  if (mode == 0) return FindWord(*s, *input, result);
  if (mode == 1 || mode == 2) return Suggest(*s, mode, *input, result);
  return kSpellStatusFailed;
}

// Frees the session and every dictionary still open in it, so they need not be closed first. An
// unknown id, or one already terminated, fails.
Q7_SPELL_ENTRY Spell_Terminate(uint32_t session) {
  return Sessions().erase(session) ? 0 : kSpellStatusFailed;
}
