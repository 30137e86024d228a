/*
 * Reads the text description of a form into a FormText and writes its objects as the bytes of a
 * compact form. ParseFormText goes line by line: Words splits the line, the kind tables say which
 * keys are allowed, and SetKey, SetListBoxKey or SetColumnKey stores a value or returns a fault,
 * which is reported with file and line. WriteCompactForm walks pages and groups recursively into
 * one byte buffer. The parser keeps methods, choice lists and a field's source as text, while the
 * writers use numeric ids, so those ids must be filled in between the two steps.
 */
#include "tools/form/FormText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/Extended80.h"

namespace toolsform {

namespace {

// Ties a word of the text to its kind and its keys, a list separated by spaces that serves both
// TakesKey and the error message. A new key has to be added here and in its setter: a key listed
// here without a branch in the setter is accepted and does nothing.
struct KindWord {
  const char* word;
  UInt8 kind;
  // The keys an object of the kind takes.
  const char* keys;
};

constexpr KindWord kKinds[] = {
    {"field", kItemField,
     "rect source font justify colours mask format method choices required excluded max min "
     "mandatory filter border drag events"},
    {"rectangle", kItemRectangle, "rect pen colours border"},
    {"roundrect", kItemRoundRectangle, "rect pen colours border"},
    {"oval", kItemOval, "rect pen colours border"},
    {"line", kItemLine, "rect pen colours border"},
    {"text", kItemText, "rect font justify colours text border"},
    {"groupbox", kItemGroupBox, "rect font justify colours text border"},
    {"variable", kItemVariable,
     "rect name font justify colours display action mask format method choices required excluded "
     "max min filter border drag events"},
    {"picture", kItemPicture, "rect data"},
    {"subform", kItemSubform, "rect source form list flags selection actions"},
    {"matrix", kItemMatrix, "rect colours border cells"},
    {"group", kItemGroup, "rect"},
    {"listbox", kItemListBox,
     "rect name variable method events border selection sortable movable headers bars lines "
     "rowheight rows"},
};

// A list box's column: a line of its own inside the list box.
constexpr KindWord kColumnWord = {"column", 0,
                                  "name array type width enterable resizable visible filter format "
                                  "method events header title headervar"};

const KindWord* FindKind(const std::string& word) {
  for (const KindWord& k : kKinds)
    if (word == k.word) return &k;
  return nullptr;
}

// Compares whole words, so "form" is not found inside "format".
bool TakesKey(const KindWord& k, const std::string& key) {
  std::istringstream keys(k.keys);
  std::string one;
  while (keys >> one)
    if (one == key) return true;
  return false;
}

// Numbers separated by commas, each within 16 bits.
bool Numbers(const std::string& value, size_t least, size_t most, std::vector<SInt32>* out) {
  // On false the list may already hold the numbers before the fault, so callers use it after true
  // alone.
  out->clear();
  size_t at = 0;
  while (true) {
    const size_t comma = value.find(',', at);
    // Without a further comma the part runs to the end of the text. An empty part is refused
    // below, so "1,,2" and "1," both fail.
    const std::string part = value.substr(at, comma == std::string::npos ? comma : comma - at);
    char* end = nullptr;
    const long n = std::strtol(part.c_str(), &end, 10);
    // The test of the end pointer refuses trailing characters, as in "12a", which strtol would
    // otherwise read as 12.
    if (part.empty() || *end != '\0' || n < -32768 || n > 32767) return false;
    out->push_back(SInt32(n));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out->size() >= least && out->size() <= most;
}

// Leaves the target untouched when the value is refused.
bool Byte(const std::string& value, UInt8* out) {
  std::vector<SInt32> n;
  if (!Numbers(value, 1, 1, &n) || n[0] < 0 || n[0] > 255) return false;
  *out = UInt8(n[0]);
  return true;
}

bool Hex(const std::string& value, std::vector<UInt8>* out) {
  // Two digits make a byte, so "0AFF" gives 0x0A and 0xFF and an odd length is refused. An empty
  // value passes and gives no bytes.
  if (value.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < value.size(); i += 2) {
    char* end = nullptr;
    const std::string two = value.substr(i, 2);
    const long b = std::strtol(two.c_str(), &end, 16);
    // strtol accepts a sign, so "-1" or "+1" would pass as a byte without this test.
    if (*end != '\0' || two[0] == '-' || two[0] == '+') return false;
    out->push_back(UInt8(b));
  }
  return true;
}

// Splits an object line into words; a value may be "quoted" with \" and \\.
bool Words(const std::string& line, std::vector<std::string>* words, std::string* fault) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    // Quotes may open anywhere in a word and do not end it. For example, text="a b"c becomes the
    // single word text=a bc, and the space inside the quotes does not split it.
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      if (line[i] != '"') {
        word.push_back(line[i++]);
        continue;
      }
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // Takes the character after the backslash as it is, so an escaped quote does not close the
        // value. A backslash before anything else, or at the end of the line, is a fault.
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          word.push_back(line[i++]);
        } else if (c == '\\') {
          *fault = "a backslash in quotes escapes only \" and \\";
          return false;
        } else {
          word.push_back(c);
        }
      }
      if (!closed) {
        *fault = "a quoted value does not end";
        return false;
      }
    }
    // A lone pair of quotes pushes an empty word, so an empty value still counts as a word.
    words->push_back(word);
  }
  return true;
}

// A variable's name as a list box binds it: "<>" in front makes it
// interprocess; 1 to 31 characters without it (empty when `mayBeEmpty`).
bool BoundName(const std::string& value, bool mayBeEmpty, std::string* name, UInt8* scope,
               std::string* fault) {
  // For "<>total" the name kept is "total", with the interprocess scope beside it. The 31
  // characters are counted without the prefix.
  const bool interprocess = value.rfind("<>", 0) == 0;
  const std::string bare = interprocess ? value.substr(2) : value;
  // An empty name passes where the caller allows it, but "<>" with nothing behind it is refused
  // even then.
  if ((bare.empty() && !(mayBeEmpty && !interprocess)) || bare.size() > 31) {
    *fault = "a variable's name is 1 to 31 characters, with <> in front when interprocess";
    return false;
  }
  *name = bare;
  *scope = interprocess ? kListBoxInterprocessScope : kListBoxProcessScope;
  return true;
}

// A 0 or 1 value.
bool Flag(const std::string& key, const std::string& value, bool* out, std::string* fault) {
  if (value != "0" && value != "1") {
    *fault = key + "=0 or 1 expected";
    return false;
  }
  *out = value == "1";
  return true;
}

// Form event codes 0 to 63 as the 64-bit mask: event n is bit n mod 32 of
// word n div 32.
bool EventMask(const std::string& value, UInt32 mask[2], std::string* fault) {
  std::vector<SInt32> n;
  // Allows up to 64 numbers, one for each code. A repeated code is harmless, as it sets the same
  // bit again.
  if (!Numbers(value, 1, 64, &n) ||
      std::any_of(n.begin(), n.end(), [](SInt32 e) { return e < 0 || e > 63; })) {
    *fault = "events=CODE,CODE,... expected (form event codes 0 to 63)";
    return false;
  }
  mask[0] = mask[1] = 0;
  // Event 35 goes to word 1 as bit 3, which adds 0x8 there.
  for (SInt32 e : n) mask[e / 32] |= UInt32(1) << (e % 32);
  return true;
}

// Sets one key of a list box column; false with what was expected.
bool SetColumnKey(ListBoxColumnText* c, const std::string& key, const std::string& value,
                  std::string* fault) {
  std::vector<SInt32> n;
  if (key == "name" || key == "header") {
    if (value.empty() || value.size() > 31) {
      *fault = key + "=NAME expected (1 to 31 characters)";
      return false;
    }
    (key == "name" ? c->name : c->headerName) = value;
  } else if (key == "array") {
    return BoundName(value, false, &c->array, &c->arrayScope, fault);
  } else if (key == "headervar") {
    return BoundName(value, false, &c->headerVariable, &c->headerScope, fault);
  } else if (key == "type") {
    static const std::pair<const char*, UInt8> kTypes[] = {
        {"text", 0}, {"number", 3}, {"date", 4}, {"time", 5}, {"picture", 6}, {"boolean", 7}};
    // Stores the number that belongs to the word. A word outside the table leaves the loop and
    // reaches the fault below, so the type keeps its earlier value.
    for (const auto& [word, type] : kTypes)
      if (value == word) {
        c->type = type;
        return true;
      }
    *fault = "type=text, number, date, time, picture or boolean expected";
    return false;
  } else if (key == "width") {
    // Numbers has already kept the value within 16 bits, so just the lower end needs a test before
    // the cast.
    if (!Numbers(value, 1, 1, &n) || n[0] < 1) {
      *fault = "width=1 to 32767 expected";
      return false;
    }
    c->width = SInt16(n[0]);
  } else if (key == "enterable" || key == "resizable" || key == "visible") {
    return Flag(key, value,
                key == "enterable"   ? &c->enterable
                : key == "resizable" ? &c->resizable
                                     : &c->visible,
                fault);
  } else if (key == "filter" || key == "format" || key == "title") {
    const size_t most = key == "filter" ? 255 : key == "format" ? 80 : 63;
    if (value.size() > most) {
      *fault = key + " is at most " + std::to_string(most) + " characters";
      return false;
    }
    (key == "filter" ? c->entryFilter : key == "format" ? c->format : c->title) = value;
  } else if (key == "method") {
    if (value.empty()) {
      *fault = "method=FILE expected";
      return false;
    }
    c->methodFile = value;
  } else if (key == "events") {
    return EventMask(value, c->eventMask, fault);
  }
  return true;
}

// Sets one key of a list box's own; false with what was expected.
bool SetListBoxKey(FormObjectText* o, const std::string& key, const std::string& value,
                   std::string* fault) {
  ListBoxText& box = o->listBox;
  std::vector<SInt32> n;
  if (key == "name") {
    if (value.empty() || value.size() > 31) {
      *fault = "name=NAME expected (1 to 31 characters)";
      return false;
    }
    o->name = value;
  } else if (key == "variable") {
    return BoundName(value, false, &box.variable, &box.variableScope, fault);
  } else if (key == "events") {
    return EventMask(value, box.eventMask, fault);
  } else if (key == "selection") {
    if (value != "1" && value != "3") {
      *fault = "selection=1 (one row) or 3 (several rows) expected";
      return false;
    }
    // The text is exactly "1" or "3" here, so subtracting the digit zero gives the number.
    box.selectionMode = SInt16(value[0] - '0');
  } else if (key == "sortable" || key == "movable" || key == "headers") {
    return Flag(key, value,
                key == "sortable"  ? &box.sortable
                : key == "movable" ? &box.movableRows
                                   : &box.headerShown,
                fault);
  } else if (key == "bars" || key == "lines") {
    if (!Numbers(value, 2, 2, &n) || n[0] < 0 || n[0] > 1 || n[1] < 0 || n[1] > 1) {
      *fault = key + "=H,V expected (0 or 1 each)";
      return false;
    }
    (key == "bars" ? box.horizontalBar : box.horizontalLines) = n[0] == 1;
    (key == "bars" ? box.verticalBar : box.verticalLines) = n[1] == 1;
  } else if (key == "rowheight") {
    if (!Numbers(value, 1, 1, &n) || n[0] < 1 || n[0] > 255) {
      *fault = "rowheight=1 to 255 expected";
      return false;
    }
    box.rowHeight = SInt16(n[0]);
  } else if (key == "rows") {
    std::vector<std::string> names;
    size_t at = 0;
    while (true) {
      // Splits at the commas and keeps empty parts, which Numbers would refuse. For example
      // ",,Colours" gives two empty names and then "Colours", so two commas are needed even when
      // some arrays are left out.
      const size_t comma = value.find(',', at);
      names.push_back(value.substr(at, comma == std::string::npos ? comma : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    if (names.size() != 3) {
      *fault = "rows=STYLE,FONTCOLOUR,BACKCOLOUR expected (array names, each may be empty)";
      return false;
    }
    // Stops at the first bad name with the fault that BoundName wrote; the names before it are
    // already stored.
    for (size_t i = 0; i < 3; ++i)
      if (!BoundName(names[i], true, &box.rowArrays[i], &box.rowArrayScopes[i], fault))
        return false;
  }
  return true;
}

// Sets one key of an object; false with what was expected.
bool SetKey(FormObjectText* o, const std::string& key, const std::string& value,
            std::string* fault) {
  std::vector<SInt32> n;
  // A list box shares rect, method and border with the other kinds. Its other keys must branch off
  // here, because name, events and selection have different rules and targets for it than in the
  // code below.
  if (o->kind == kItemListBox && key != "rect" && key != "method" && key != "border")
    return SetListBoxKey(o, key, value, fault);
  if (key == "rect") {
    if (!Numbers(value, 4, 4, &n)) {
      *fault = "rect=TOP,LEFT,BOTTOM,RIGHT expected";
      return false;
    }
    o->top = SInt16(n[0]);
    o->left = SInt16(n[1]);
    o->bottom = SInt16(n[2]);
    o->right = SInt16(n[3]);
  } else if (key == "name") {
    // A compact form keeps 11; the whole text is read before its format is
    // known, so ParseFormText refuses a longer one there.
    if (value.empty() || value.size() > kStreamVariableNameLimit) {
      *fault = "a variable's name is 1 to 11 characters (31 in a stream form)";
      return false;
    }
    o->name = value;
  } else if (key == "source") {
    // The same key has two meanings: a subform gives a table number, which is stored at once,
    // while a field gives [Table]Field, which stays text.
    if (o->kind == kItemSubform) {
      if (!Numbers(value, 1, 1, &n)) {
        *fault = "source=TABLE NUMBER expected";
        return false;
      }
      o->source = SInt16(n[0]);
    } else {
      // The shortest source that passes is "[T]F", four characters with the bracket closing at
      // index 2. "[]Name" fails for its empty table and "[Table]" because no field follows the
      // bracket.
      const size_t close = value.find(']');
      if (value.size() < 4 || value[0] != '[' || close == std::string::npos || close < 2 ||
          close + 1 == value.size()) {
        *fault = "source=[Table]Field expected";
        return false;
      }
      o->sourceText = value;
    }
  } else if (key == "font") {
    // The style is optional, and a missing one is stored as 0, so a value given without it still
    // sets all three fields.
    if (!Numbers(value, 2, 3, &n) || (n.size() == 3 && (n[2] < 0 || n[2] > 255))) {
      *fault = "font=NUMBER,SIZE[,STYLE] expected";
      return false;
    }
    o->fontNumber = SInt16(n[0]);
    o->fontSize = SInt16(n[1]);
    o->fontStyle = n.size() == 3 ? UInt8(n[2]) : 0;
  } else if (key == "colours") {
    if (!Numbers(value, 2, 2, &n)) {
      *fault = "colours=FOREGROUND,BACKGROUND (palette indexes, 1000 none) expected";
      return false;
    }
    o->foreground = SInt16(n[0]);
    o->background = SInt16(n[1]);
  } else if (key == "cells") {
    if (!Numbers(value, 2, 2, &n) || n[0] < 0 || n[1] < 0 || n[0] > 255 || n[1] > 255) {
      *fault = "cells=ROWS,COLUMNS (0 to 255 each) expected";
      return false;
    }
    o->matrixRows = SInt16(n[0]);
    o->matrixColumns = SInt16(n[1]);
  } else if (key == "pen") {
    if (!Numbers(value, 2, 2, &n)) {
      *fault = "pen=WIDTH,HEIGHT expected";
      return false;
    }
    o->penWidth = SInt16(n[0]);
    o->penHeight = SInt16(n[1]);
  } else if (key == "justify" || key == "display" || key == "action" || key == "mask") {
    UInt8 b = 0;
    if (!Byte(value, &b) || (key == "mask" && b > 1)) {
      *fault = key + (key == "mask" ? "=0 or 1 expected" : "=0 to 255 expected");
      return false;
    }
    (key == "justify"   ? o->justification
     : key == "display" ? o->displayKind
     : key == "action"  ? o->action
                        : o->maskChoice) = b;
  } else if (key == "border") {
    // The whole text is read before its format is known: ParseFormText
    // refuses the key in a compact form, which has no place for it.
    if (!Numbers(value, 1, 1, &n) || n[0] < 0 || n[0] > kLastBorderStyle) {
      *fault = "border=0 to " + std::to_string(kLastBorderStyle) + " expected";
      return false;
    }
    o->borderStyle = SInt16(n[0]);
  } else if (key == "drag") {
    if (!Numbers(value, 2, 2, &n) || n[0] < 0 || n[0] > 1 || n[1] < 0 || n[1] > 1) {
      *fault = "drag=DRAGGABLE,DROPPABLE expected (0 or 1 each)";
      return false;
    }
    o->draggable = n[0] == 1;
    o->droppable = n[1] == 1;
  } else if (key == "events") {
    // The flag records that the key was given, and the check for compact forms looks at it instead
    // of at the mask.
    if (!EventMask(value, o->events, fault)) return false;
    o->hasEvents = true;
  } else if (key == "mandatory") {
    if (value != "0" && value != "1") {
      *fault = "mandatory=0 or 1 expected";
      return false;
    }
    o->mandatory = value == "1";
  } else if (key == "list") {
    // The subform item holds this name in 11 bytes after its length byte, so a longer one would
    // not fit.
    if (value.size() > 11) {
      *fault = "list is at most 11 characters";
      return false;
    }
    o->listForm = value;
  } else if (key == "flags" || key == "selection") {
    UInt8 b = 0;
    // Byte already limits the value to 0 to 255; the selection mode has the narrower range of 0 to
    // 2.
    if (!Byte(value, &b) || (key == "selection" && b > 2)) {
      *fault = key + (key == "selection" ? "=0, 1 or 2 expected" : "=0 to 255 expected");
      return false;
    }
    (key == "flags" ? o->subformFlags : o->selectionMode) = b;
  } else if (key == "actions") {
    if (!Numbers(value, 2, 2, &n) || n[0] < 0 || n[0] > 255 || n[1] < 0 || n[1] > 255) {
      *fault = "actions=ROW,EMPTY expected (0 to 255 each)";
      return false;
    }
    o->rowDoubleClickAction = UInt8(n[0]);
    o->emptyDoubleClickAction = UInt8(n[1]);
  } else if (key == "format" || key == "text" || key == "form" || key == "filter") {
    // The limits follow the space in the written item: 65535 for a 16-bit length, 15 for the
    // subform's fixed slot and 255 for a length byte. The keys form and text share one member,
    // which works because no kind takes both.
    const size_t most = key == "text" ? 65535 : key == "form" ? 15 : 255;
    if (value.size() > most) {
      *fault = key + " is at most " + std::to_string(most) + " characters";
      return false;
    }
    (key == "format" ? o->format : key == "filter" ? o->entryFilter : o->text) = value;
  } else if (key == "data") {
    if (!Hex(value, &o->pictureData)) {
      *fault = "data=HEX BYTES expected";
      return false;
    }
  } else if (key == "method") {
    if (value.empty()) {
      *fault = "method=FILE expected";
      return false;
    }
    o->methodFile = value;
  } else if (key == "choices" || key == "required" || key == "excluded") {
    if (value.empty() || value.size() > 31) {
      *fault = key + "=LIST NAME (1 to 31 characters) expected";
      return false;
    }
    (key == "choices"    ? o->choiceList
     : key == "required" ? o->requiredList
                         : o->excludedList) = value;
  } else if (key == "max" || key == "min") {
    char* end = nullptr;
    const double x = std::strtod(value.c_str(), &end);
    // strtod also reads words for infinity and not-a-number, which the finite test refuses. An
    // empty value needs its own test, since nothing would be left over after it.
    if (value.empty() || *end != '\0' || !std::isfinite(x)) {
      *fault = key + "=NUMBER expected";
      return false;
    }
    (key == "max" ? o->hasMaximum : o->hasMinimum) = true;
    (key == "max" ? o->maximum : o->minimum) = x;
  }
  return true;
}

}  // namespace

// Gives back a pointer into the constant table, or "object" for a kind that has no word, so the
// result is not null.
const char* FormItemKindName(UInt8 kind) {
  for (const KindWord& k : kKinds)
    if (k.kind == kind) return k.word;
  return "object";
}

bool ParseFormText(const std::string& text, const std::string& fileName, FormText* form,
                   std::string* error, bool needsTable) {
  *form = FormText{};
  std::istringstream in(text);
  std::string line;
  SInt32 number = 0;
  // The open groups, innermost last, each the member list it fills.
  std::vector<std::vector<FormObjectText>*> open;
  bool sawFormat = false, sawOrder = false;
  SInt32 orderLine = 0;
  // The list box whose column lines are being read (up to its end).
  FormObjectText* openListBox = nullptr;
  // Captures the line number by reference, so a check made after the loop can set it first and
  // point at an earlier line.
  const auto fail = [&](const std::string& what) {
    *error = fileName + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // getline leaves the carriage return of a CRLF line in place, and it would become part of the
    // last value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    // A # starts a comment at the beginning of a line; further on it belongs to a word. Skipping
    // blank lines also guarantees that there is a first word below.
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<std::string> words;
    std::string fault;
    if (!Words(line, &words, &fault)) return fail(fault);
    const std::string& head = words[0];
    // Refusing other lines also keeps the pointer to the open list box valid: no object is added
    // to the list that holds it until its end line.
    if (openListBox != nullptr && head != "column" && head != "end")
      return fail("a list box holds only column lines up to its end");
    if (head == "column") {
      if (openListBox == nullptr) return fail("a column stands inside a listbox ... end");
      if (openListBox->listBox.columns.size() >= 255)
        return fail("a list box has at most 255 columns");
      ListBoxColumnText c;
      c.line = number;
      for (size_t w = 1; w < words.size(); ++w) {
        // The first equals sign splits the word, so a value may contain more of them. A word
        // without one is refused before its value is taken.
        const size_t eq = words[w].find('=');
        const std::string key = words[w].substr(0, eq);
        if (eq == std::string::npos || !TakesKey(kColumnWord, key))
          return fail(std::string("a column takes ") + kColumnWord.keys + ", each KEY=VALUE; \"" +
                      words[w] + "\" is none of them");
        if (!SetColumnKey(&c, key, words[w].substr(eq + 1), &fault)) return fail(fault);
      }
      openListBox->listBox.columns.push_back(std::move(c));
      continue;
    }
    if (head == "table" || head == "form") {
      // A slot that is already filled means a second line of the same sort, which is refused along
      // with a missing or overlong name.
      std::string& slot = head == "table" ? form->table : form->name;
      if (words.size() != 2 || !slot.empty() || words[1].size() > 31)
        return fail(head + " NAME expected once, the name 1 to 31 characters (quote spaces)");
      slot = words[1];
      continue;
    }
    if (head == "method") {
      if (words.size() != 2 || !form->methodFile.empty() || !form->pages.empty())
        return fail("method FILE expected once, before the first page line");
      form->methodFile = words[1];
      continue;
    }
    if (head == "bands") {
      std::vector<SInt32> n;
      // The detail band must lie beyond the header, while the later ones may coincide: 20,60,60,80
      // passes and 20,20,60,80 does not.
      if (words.size() != 2 || !Numbers(words[1], 4, 4, &n) || n[0] < 0 || n[1] <= n[0] ||
          n[2] < n[1] || n[3] < n[2] || !form->pages.empty())
        return fail(
            "bands HEADER,DETAIL,BREAK,FOOTER expected (ordered), before the first page line");
      for (size_t i = 0; i < 4; ++i) form->bands[i] = SInt16(n[i]);
      continue;
    }
    if (head == "format") {
      if (words.size() != 2 || (words[1] != "compact" && words[1] != "stream") || sawFormat)
        return fail("format compact or format stream expected once");
      sawFormat = true;
      form->stream = words[1] == "stream";
      continue;
    }
    if (head == "order") {
      if (words.size() != 2 || (words[1] != "standard" && words[1] != "swapped") || sawOrder)
        return fail("order standard or order swapped expected once");
      sawOrder = true;
      form->swapped = words[1] == "swapped";
      // Remembered because whether the order suits the format is known after the last line; the
      // format line may come later in the text.
      orderLine = number;
      continue;
    }
    if (head == "page") {
      if (words.size() != 1 || !open.empty())
        return fail(open.empty() ? "page takes nothing" : "a page inside a group");
      form->pages.emplace_back();
      continue;
    }
    // Has to be tested before the group's end: a list box can stand inside a group, and the first
    // end then closes the list box.
    if (head == "end" && openListBox != nullptr) {
      if (words.size() != 1) return fail("end takes nothing");
      openListBox = nullptr;
      continue;
    }
    if (head == "end") {
      if (words.size() != 1 || open.empty())
        return fail("end closes a group or a list box; none is open");
      open.pop_back();
      continue;
    }
    const KindWord* kind = FindKind(head);
    if (kind == nullptr)
      return fail("\"" + head +
                  "\" is no kind: field, variable, text, groupbox, rectangle, roundrect, oval, "
                  "line, picture, subform, matrix, group or listbox");
    if (form->pages.empty()) return fail("an object before the first page line");
    FormObjectText o;
    o.kind = kind->kind;
    o.line = number;
    bool hasRect = false;
    // Keys are applied from left to right, so a repeated key overwrites the earlier value.
    for (size_t w = 1; w < words.size(); ++w) {
      const size_t eq = words[w].find('=');
      const std::string key = words[w].substr(0, eq);
      if (eq == std::string::npos || !TakesKey(*kind, key))
        return fail(std::string("a ") + kind->word + " takes " + kind->keys +
                    ", each KEY=VALUE; \"" + words[w] + "\" is none of them");
      if (!SetKey(&o, key, words[w].substr(eq + 1), &fault)) return fail(fault);
      hasRect |= key == "rect";
    }
    if (!hasRect) return fail(std::string("a ") + kind->word + " needs rect=");
    // These two checks wait until the whole line is read, since the keys may come in any order.
    if (o.kind == kItemField && o.sourceText.empty())
      return fail("a field needs source=[Table]Field");
    if (o.kind == kItemVariable && o.name.empty()) return fail("a variable needs name=");
    // An object joins the innermost open group, or the last page when no group is open.
    std::vector<FormObjectText>* into = open.empty() ? &form->pages.back() : open.back();
    into->push_back(std::move(o));
    if (into->back().kind == kItemListBox) openListBox = &into->back();
    if (into->back().kind == kItemGroup) {
      // With 32 groups open, the 33rd is refused.
      if (open.size() >= 32) return fail("groups nest at most 32 deep");
      // The pointer stays valid while the group is open, because new objects go into its members
      // and the list that holds the group does not grow until the end line pops it.
      open.push_back(&into->back().members);
    }
  }
  ++number;
  if (openListBox != nullptr) {
    // Points back at the line that opened the list box, which helps more than the end of the text.
    number = openListBox->line;
    return fail("a list box is not closed with end");
  }
  if (!open.empty()) return fail("a group is not closed with end");
  if (form->name.empty() || (needsTable && form->table.empty()))
    return fail(needsTable ? "table NAME and form NAME expected" : "form NAME expected");
  if (form->pages.empty()) return fail("a form needs a page line");
  if (form->swapped && !form->stream) {
    number = orderLine;
    return fail("order swapped needs format stream (a compact form has one order)");
  }
  // Long variable names: only a stream form has room for them.
  if (!form->stream) {
    // Receives itself as an argument, because a lambda has no name by which to call itself. It
    // goes through groups depth first and returns the first offending object in text order, whose
    // line is then reported.
    const auto longName = [](const auto& self,
                             const std::vector<FormObjectText>& list) -> const FormObjectText* {
      for (const FormObjectText& o : list) {
        if (o.kind == kItemVariable && o.name.size() > kCompactVariableNameLimit) return &o;
        if (const FormObjectText* inner = self(self, o.members)) return inner;
      }
      return nullptr;
    };
    for (const auto& page : form->pages)
      if (const FormObjectText* o = longName(longName, page)) {
        number = o->line;
        return fail(
            "a variable's name is 1 to 11 characters in a compact form (format stream "
            "keeps 31)");
      }
    // Nor has it a place for a border style.
    const auto bordered = [](const auto& self,
                             const std::vector<FormObjectText>& list) -> const FormObjectText* {
      for (const FormObjectText& o : list) {
        // A list box is left out because its own item carries the border style in both formats'
        // shared object bytes.
        if (o.borderStyle != 0 && o.kind != kItemListBox) return &o;
        if (const FormObjectText* inner = self(self, o.members)) return inner;
      }
      return nullptr;
    };
    for (const auto& page : form->pages)
      if (const FormObjectText* o = bordered(bordered, page)) {
        number = o->line;
        return fail("border needs format stream (a compact form keeps no border style)");
      }
    // Nor for drag settings and an object's own event list.
    const auto dragged = [](const auto& self,
                            const std::vector<FormObjectText>& list) -> const FormObjectText* {
      for (const FormObjectText& o : list) {
        // Reads the events flag, so an event list is refused in a compact form whatever codes it
        // holds.
        if (o.draggable || o.droppable || (o.hasEvents && o.kind != kItemListBox)) return &o;
        if (const FormObjectText* inner = self(self, o.members)) return inner;
      }
      return nullptr;
    };
    for (const auto& page : form->pages)
      if (const FormObjectText* o = dragged(dragged, page)) {
        number = o->line;
        return fail("drag and events need format stream (a compact form keeps neither)");
      }
  }
  return true;
}

namespace {

// Collects the bytes of a form, high byte first. W keeps the low 16 bits of its value, so W(300)
// appends 01 2C and W(-1) appends FF FF; L is two such words, the high one first.
struct Writer {
  std::vector<UInt8> b;
  void U8(UInt8 v) { b.push_back(v); }
  void W(SInt32 v) {
    b.push_back(UInt8(UInt32(v) >> 8));
    b.push_back(UInt8(v));
  }
  void L(UInt32 v) {
    W(SInt32(v >> 16));
    W(SInt32(v & 0xFFFF));
  }
  void Pad() {
    // Evenness is counted from the start of the buffer, not of the item, so this aligns correctly
    // as long as the buffer itself starts at an even place.
    if (b.size() & 1) b.push_back(0);
  }
  void Bytes(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
  // A length byte and the characters, padded to an even length.
  void PStr(const std::string& s) {
    // The length has to fit one byte. The parser sees to that by its limits of 255 for formats and
    // filters and 31 for names.
    U8(UInt8(s.size()));
    Bytes(s);
    Pad();
  }
  void Rect(const FormObjectText& o) {
    W(o.top);
    W(o.left);
    W(o.bottom);
    W(o.right);
  }
  void Step(UInt8 opcode) {
    U8(opcode);
    U8(0);
  }
  // No -2 value; no extra-properties part.
  void NoOptionalParts() { W(0); }
  // A typed value of the extra record: type 1 and the real as an 80-bit
  // extended, or type 5 (no limit).
  void Limit(bool given, double value) {
    U8(given ? 1 : 5);
    U8(0);
    const extended80 x = platform::DoubleToX80(value);
    // Writes ten bytes in either case, so a missing limit takes the same 12 bytes as a given one
    // and what follows keeps its place.
    for (int i = 0; i < 10; ++i) U8(given ? x.bytes[i] : 0);
  }
  // No -2 value; the entry options as the extra-properties part when any
  // is given: the 68-byte block, then the entry filter text.
  void OptionalParts(const FormObjectText& o) {
    // An id of -1 stands for no list. One option that is given is enough to write the whole block,
    // with the others in their neutral form.
    if (o.choiceListId == -1 && o.requiredListId == -1 && o.excludedListId == -1 && !o.hasMaximum &&
        !o.hasMinimum && !o.mandatory && o.entryFilter.empty()) {
      NoOptionalParts();
      return;
    }
    W(1);
    W(o.choiceListId);
    // The byte after the list says the object names a list of its own (a
    // field's then wins over its descriptor's).
    U8(o.choiceListId != -1 ? 1 : 0);
    U8(0);
    W(o.requiredListId);
    U8(o.mandatory ? 1 : 0);
    U8(0);
    W(o.excludedListId);
    Limit(o.hasMaximum, o.maximum);
    Limit(o.hasMinimum, o.minimum);
    U8(1);  // enterable
    U8(0);
    // The list ids and their flags take 10 bytes, the two limits 12 each and the enterable pair 2,
    // which makes 36. The zeros fill the block up to 68, so a field added above must shorten this
    // loop.
    for (int i = 36; i < 68; ++i) U8(0);  // no default text
    PStr(o.entryFilter);
  }
};

// Declared ahead because WriteObject and WriteList call each other when a group is written.
void WriteList(Writer& w, const std::vector<FormObjectText>& objects);

// The settings stream's own forms (list-box-settings.md): nothing aligned.
struct SettingsWriter : Writer {
  void Flag(bool on) { U8(on ? 1 : 0); }
  // A length in UTF-16 units, then for a text the character set 2 (UTF-16)
  // and the units with a terminator, as the grid view writes its strings.
  // The form text is UTF-8; a byte that starts no character is U+FFFD.
  void String(const std::string& text) {
    std::vector<UInt16> units;
    for (size_t i = 0; i < text.size();) {
      const UInt8 c = UInt8(text[i]);
      // Counts the bytes that follow the first one, with 4 marking a byte that cannot start a
      // character. For C3 A9 it is 1, and the code becomes 3 shifted left by 6 with 0x29 added,
      // which is U+00E9.
      const size_t extra = c < 0x80             ? 0
                           : (c & 0xE0) == 0xC0 ? 1
                           : (c & 0xF0) == 0xE0 ? 2
                           : (c & 0xF8) == 0xF0 ? 3
                                                : 4;
      UInt32 code = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
      // A sequence cut off by the end of the text is bad, and this is tested before its bytes are
      // read.
      bool good = extra < 4 && i + extra < text.size();
      for (size_t k = 1; good && k <= extra; ++k) {
        const UInt8 next = UInt8(text[i + k]);
        good = (next & 0xC0) == 0x80;
        code = code << 6 | (next & 0x3F);
      }
      // Just one byte is skipped after a fault, so the bytes behind it are decoded afresh: C3 41
      // gives U+FFFD and then the letter A.
      if (!good || code > 0x10FFFF) {
        units.push_back(0xFFFD);
        ++i;
        continue;
      }
      i += 1 + extra;
      // A code past 16 bits becomes a surrogate pair. U+1F600 leaves 0xF600 after the subtraction,
      // whose upper part 0x3D gives D83D and whose lower ten bits 0x200 give DE00.
      if (code >= 0x10000) {
        units.push_back(UInt16(0xD800 + ((code - 0x10000) >> 10)));
        units.push_back(UInt16(0xDC00 + ((code - 0x10000) & 0x3FF)));
      } else {
        units.push_back(UInt16(code));
      }
    }
    // The count leaves out the terminator. An empty text is the four zero bytes of its length
    // alone, without character set or terminator, while "ab" takes 14 bytes.
    L(UInt32(units.size()));
    if (units.empty()) return;
    L(2);
    for (UInt16 u : units) W(u);
    W(0);
  }
  // A font with the defaults: no style sheet, the application font, 9
  // points, plain, aligned by the value's kind, the look's text colour.
  void DefaultFont() {
    W(-1);
    W(1);
    W(9);
    U8(0);
    L(0);
    L(UInt32(-1));
  }
  void WhiteRows() {
    L(0xFFFFFF);
    L(0xFFFFFF);
  }
};

// The marker of an interprocess row array's name, U+25CA in UTF-8.
constexpr const char* kInterprocessMarker = "\xE2\x97\x8A";

// Nothing in the stream tags a value, so the order and width of these writes are the format
// itself, and a change in the middle shifts what follows.
void WriteColumnSettings(SettingsWriter& w, const ListBoxColumnText& c) {
  w.String(c.name);
  w.W(c.width);
  w.W(-1);  // the view's limits
  w.W(-1);
  w.Flag(c.visible);
  w.Flag(c.resizable);
  w.Flag(c.enterable);
  w.String(c.entryFilter);
  w.W(-1);  // no choice, required or excluded list
  w.W(-1);
  w.W(-1);
  w.L(8);
  // Word 0 with events 0 to 31 goes first, then word 1 with events 32 to 63.
  w.L(c.eventMask[0]);
  w.L(c.eventMask[1]);
  w.W(c.methodId);
  // The header: its names and title, no font of its own, no picture.
  w.Flag(true);
  w.String(c.headerName);
  w.String(c.headerVariable);
  // Without a variable the scope is written as none, whatever the column's scope member holds.
  w.U8(c.headerVariable.empty() ? kListBoxNoScope : c.headerScope);
  w.String(c.title);
  w.Flag(false);
  w.U8(1);  // a picture variable, named by nothing
  w.String("");
  w.U8(kListBoxNoScope);
  w.U8(1);  // left of the title
  w.W(0);   // no tip
  w.W(0);
  w.W(0);
  // The array.
  w.Flag(!c.array.empty());
  // The parser does not insist on an array, so a column may come without one; the zero flag then
  // stands alone and the marker, name, scope and type are left out.
  if (!c.array.empty()) {
    w.L(0x47564454);  // 'GVDT'
    w.String(c.array);
    w.U8(c.arrayScope);
    w.U8(c.type);
  }
  w.Flag(false);  // no font of its own
  w.Flag(!c.format.empty());
  if (!c.format.empty()) {
    // A boolean column's "true;false" gives its two texts; any other
    // column's format is its number format, a text column's its text one.
    const size_t semicolon = c.format.find(';');
    const bool texts = c.type == 7;
    // The first text is the text format and the second the number format. Types 0 and 1 fill the
    // first, type 7 neither, and the rest the second.
    w.String(c.type == 0 || c.type == 1 ? c.format : "");
    w.String(c.type == 0 || c.type == 1 || texts ? "" : c.format);
    w.U8(1);  // date and time formats, pictures at the top left, booleans as texts
    w.U8(1);
    w.U8(1);
    w.U8(1);
    // "Yes;No" is written as "Yes" and "No". Without a semicolon the whole format becomes the
    // first text and the second stays empty.
    w.String(texts ? c.format.substr(0, semicolon) : "");
    w.String(texts && semicolon != std::string::npos ? c.format.substr(semicolon + 1) : "");
    w.String("");
  }
  w.WhiteRows();
  w.U8(1);  // numbers as text
}

void WriteObject(Writer& w, const FormObjectText& o) {
  // The kind and the rectangle open the item for every kind; what follows depends on the kind
  // alone, so each case has to write its fields at their fixed widths.
  w.Step(o.kind);
  w.Rect(o);
  switch (o.kind) {
    case kItemField:
      w.U8(o.fontStyle);
      w.U8(0);
      w.W(o.fontNumber);
      w.W(o.fontSize);
      w.W(o.field);
      w.U8(0);
      w.U8(UInt8(o.table));
      w.U8(o.maskChoice);
      w.U8(o.justification);
      w.U8(0);
      w.U8(0);
      w.W(o.foreground);
      w.W(o.background);
      w.W(o.methodId);
      w.PStr(o.format);
      w.OptionalParts(o);
      break;
    case kItemVariable:
      // A longer name (a stream form's) is given its whole length by the
      // stream writer; the compact item holds its first 11 characters.
      w.U8(UInt8(std::min(o.name.size(), kCompactVariableNameLimit)));
      for (size_t i = 0; i < 11; ++i)
        w.U8(i < std::min(o.name.size(), kCompactVariableNameLimit) ? UInt8(o.name[i]) : 0);
      w.W(o.fontNumber);
      w.U8(o.fontStyle);
      w.U8(0);
      w.W(o.fontSize);
      w.U8(0);
      w.U8(o.justification);
      w.W(o.foreground);
      w.W(o.background);
      w.U8(o.displayKind);
      w.U8(o.action);
      w.W(o.methodId);
      w.U8(0);
      w.U8(o.maskChoice);
      w.U8(0);
      w.U8(0);
      w.W(0);
      w.PStr(o.format);
      w.OptionalParts(o);
      break;
    case kItemText:
    case kItemGroupBox:
      for (int i = 0; i < 8; ++i) w.U8(0);
      w.U8(o.fontStyle);
      w.U8(0);
      w.W(o.fontNumber);
      w.W(o.fontSize);
      w.W(o.justification);
      w.W(o.foreground);
      w.W(o.background);
      // The parser's limit of 65535 characters is what lets the length fit this word.
      w.W(SInt32(o.text.size()));
      w.Bytes(o.text);
      w.Pad();
      break;
    case kItemPicture:
      w.L(UInt32(o.pictureData.size()));
      w.b.insert(w.b.end(), o.pictureData.begin(), o.pictureData.end());
      // The length before the data does not include this filling byte.
      w.Pad();
      break;
    case kItemSubform:
      w.U8(o.subformFlags);
      w.U8(0);
      w.W(o.source);
      w.U8(o.rowDoubleClickAction);
      w.U8(o.emptyDoubleClickAction);
      w.L(o.selectionMode);
      // Both names sit in fixed slots, 12 and 16 bytes with their length bytes, filled up with
      // zeros. The parser's limits of 11 and 15 keep each length byte in step with the characters
      // written.
      w.U8(UInt8(o.listForm.size()));
      for (size_t i = 0; i < 11; ++i) w.U8(i < o.listForm.size() ? UInt8(o.listForm[i]) : 0);
      w.U8(UInt8(o.text.size()));
      for (size_t i = 0; i < 15; ++i) w.U8(i < o.text.size() ? UInt8(o.text[i]) : 0);
      w.W(0);
      break;
    case kItemMatrix:
      // A one-pixel black border, no fill.
      w.W(1);
      w.W(1);
      w.U8(0);
      w.U8(0);
      for (int i = 0; i < 8; ++i) w.U8(0);
      for (int i = 0; i < 8; ++i) w.U8(0xFF);
      w.W(o.foreground);
      w.W(o.background);
      w.W(o.matrixRows);
      w.W(o.matrixColumns);
      break;
    // The members follow as a list of their own with its own end mark, so groups can nest without
    // a count of members.
    case kItemGroup: WriteList(w, o.members); break;
    case kItemListBox: {
      w.PStr(o.name);
      w.PStr(o.listBox.variable);
      w.U8(o.listBox.variableScope);
      w.U8(0);
      w.W(o.methodId);
      w.L(o.listBox.eventMask[0]);
      w.L(o.listBox.eventMask[1]);
      w.W(o.borderStyle);
      // Built in a buffer of its own, since the length must be written before the bytes. The
      // settings are unaligned and may end on an odd byte, so the padding after them restores the
      // even position.
      const std::vector<UInt8> settings = WriteListBoxSettings(o);
      w.L(UInt32(settings.size()));
      w.b.insert(w.b.end(), settings.begin(), settings.end());
      w.Pad();
      break;
    }
    // Rectangle, rounded rectangle, oval and line share this layout. A kind without a case of its
    // own would end up here too.
    default:  // the shapes
      w.W(o.penWidth);
      w.W(o.penHeight);
      w.U8(0);
      w.U8(0);
      // An empty fill, then a black border.
      for (int i = 0; i < 8; ++i) w.U8(0);
      for (int i = 0; i < 8; ++i) w.U8(0xFF);
      w.W(o.foreground);
      w.W(o.background);
      break;
  }
}

void WriteList(Writer& w, const std::vector<FormObjectText>& objects) {
  for (const FormObjectText& o : objects) WriteObject(w, o);
  // The zero step ends the list of a page or a group, which is why no written object may have kind
  // 0.
  w.Step(0);
}

}  // namespace

std::vector<UInt8> WriteListBoxSettings(const FormObjectText& listBox) {
  const ListBoxText& box = listBox.listBox;
  SettingsWriter w;
  // The column count comes first, ahead of the columns, as the columns themselves carry no end
  // mark.
  w.L(UInt32(box.columns.size()));
  for (const ListBoxColumnText& c : box.columns) WriteColumnSettings(w, c);
  w.W(box.rowHeight);
  w.W(17);  // the header height: written, and the look's applied on reading
  w.Flag(box.headerShown);
  w.Flag(box.horizontalBar);
  w.Flag(box.verticalBar);
  w.Flag(box.sortable);
  w.W(box.selectionMode);
  w.Flag(box.movableRows);
  w.DefaultFont();
  w.WhiteRows();
  // These names have no scope byte beside them, unlike a column's array. BoundName removed the
  // "<>" in front, so an interprocess name gets the marker instead, and an empty name stays empty.
  for (size_t i = 0; i < 3; ++i)
    w.String(box.rowArrays[i].empty() || box.rowArrayScopes[i] != kListBoxInterprocessScope
                 ? box.rowArrays[i]
                 : kInterprocessMarker + box.rowArrays[i]);
  w.L(0);  // no locked columns
  w.Flag(box.horizontalLines);
  w.Flag(box.verticalLines);
  w.L(UInt32(-1));  // grid lines in light grey
  w.L(UInt32(-1));
  return w.b;
}

// Does no checks of its own and relies on ParseFormText having refused what a compact form cannot
// hold, such as a swapped order or a border style outside a list box.
std::vector<UInt8> WriteCompactForm(const FormText& form) {
  Writer w;
  w.U8(13);
  w.U8(0);
  w.W(SInt32(form.pages.size()));
  // Each page is written as a list that ends itself, and the count above says how many follow.
  for (const std::vector<FormObjectText>& page : form.pages) WriteList(w, page);
  return w.b;
}

}  // namespace toolsform
