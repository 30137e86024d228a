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

struct KindWord {
  const char* word;
  UInt8 kind;
  // The keys an object of the kind takes.
  const char* keys;
};

constexpr KindWord kKinds[] = {
    {"field", kItemField,
     "rect source font justify colours mask format method choices required excluded max min "
     "mandatory filter border"},
    {"rectangle", kItemRectangle, "rect pen colours border"},
    {"roundrect", kItemRoundRectangle, "rect pen colours border"},
    {"oval", kItemOval, "rect pen colours border"},
    {"line", kItemLine, "rect pen colours border"},
    {"text", kItemText, "rect font justify colours text border"},
    {"groupbox", kItemGroupBox, "rect font justify colours text border"},
    {"variable", kItemVariable,
     "rect name font justify colours display action mask format method choices required excluded "
     "max min filter border"},
    {"picture", kItemPicture, "rect data"},
    {"subform", kItemSubform, "rect source form list flags selection actions"},
    {"matrix", kItemMatrix, "rect colours border"},
    {"group", kItemGroup, "rect"},
};

const KindWord* FindKind(const std::string& word) {
  for (const KindWord& k : kKinds)
    if (word == k.word) return &k;
  return nullptr;
}

bool TakesKey(const KindWord& k, const std::string& key) {
  std::istringstream keys(k.keys);
  std::string one;
  while (keys >> one)
    if (one == key) return true;
  return false;
}

// Numbers separated by commas, each within 16 bits.
bool Numbers(const std::string& value, size_t least, size_t most, std::vector<SInt32>* out) {
  out->clear();
  size_t at = 0;
  while (true) {
    const size_t comma = value.find(',', at);
    const std::string part = value.substr(at, comma == std::string::npos ? comma : comma - at);
    char* end = nullptr;
    const long n = std::strtol(part.c_str(), &end, 10);
    if (part.empty() || *end != '\0' || n < -32768 || n > 32767) return false;
    out->push_back(SInt32(n));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out->size() >= least && out->size() <= most;
}

bool Byte(const std::string& value, UInt8* out) {
  std::vector<SInt32> n;
  if (!Numbers(value, 1, 1, &n) || n[0] < 0 || n[0] > 255) return false;
  *out = UInt8(n[0]);
  return true;
}

bool Hex(const std::string& value, std::vector<UInt8>* out) {
  if (value.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < value.size(); i += 2) {
    char* end = nullptr;
    const std::string two = value.substr(i, 2);
    const long b = std::strtol(two.c_str(), &end, 16);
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
    words->push_back(word);
  }
  return true;
}

// Sets one key of an object; false with what was expected.
bool SetKey(FormObjectText* o, const std::string& key, const std::string& value,
            std::string* fault) {
  std::vector<SInt32> n;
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
    if (o->kind == kItemSubform) {
      if (!Numbers(value, 1, 1, &n)) {
        *fault = "source=TABLE NUMBER expected";
        return false;
      }
      o->source = SInt16(n[0]);
    } else {
      const size_t close = value.find(']');
      if (value.size() < 4 || value[0] != '[' || close == std::string::npos || close < 2 ||
          close + 1 == value.size()) {
        *fault = "source=[Table]Field expected";
        return false;
      }
      o->sourceText = value;
    }
  } else if (key == "font") {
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
  } else if (key == "mandatory") {
    if (value != "0" && value != "1") {
      *fault = "mandatory=0 or 1 expected";
      return false;
    }
    o->mandatory = value == "1";
  } else if (key == "list") {
    if (value.size() > 11) {
      *fault = "list is at most 11 characters";
      return false;
    }
    o->listForm = value;
  } else if (key == "flags" || key == "selection") {
    UInt8 b = 0;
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
  const auto fail = [&](const std::string& what) {
    *error = fileName + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<std::string> words;
    std::string fault;
    if (!Words(line, &words, &fault)) return fail(fault);
    const std::string& head = words[0];
    if (head == "table" || head == "form") {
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
      orderLine = number;
      continue;
    }
    if (head == "page") {
      if (words.size() != 1 || !open.empty())
        return fail(open.empty() ? "page takes nothing" : "a page inside a group");
      form->pages.emplace_back();
      continue;
    }
    if (head == "end") {
      if (words.size() != 1 || open.empty()) return fail("end closes a group; none is open");
      open.pop_back();
      continue;
    }
    const KindWord* kind = FindKind(head);
    if (kind == nullptr)
      return fail("\"" + head +
                  "\" is no kind: field, variable, text, groupbox, rectangle, roundrect, oval, "
                  "line, picture, subform, matrix or group");
    if (form->pages.empty()) return fail("an object before the first page line");
    FormObjectText o;
    o.kind = kind->kind;
    o.line = number;
    bool hasRect = false;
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
    if (o.kind == kItemField && o.sourceText.empty())
      return fail("a field needs source=[Table]Field");
    if (o.kind == kItemVariable && o.name.empty()) return fail("a variable needs name=");
    std::vector<FormObjectText>* into = open.empty() ? &form->pages.back() : open.back();
    into->push_back(std::move(o));
    if (into->back().kind == kItemGroup) {
      if (open.size() >= 32) return fail("groups nest at most 32 deep");
      open.push_back(&into->back().members);
    }
  }
  ++number;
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
        if (o.borderStyle != 0) return &o;
        if (const FormObjectText* inner = self(self, o.members)) return inner;
      }
      return nullptr;
    };
    for (const auto& page : form->pages)
      if (const FormObjectText* o = bordered(bordered, page)) {
        number = o->line;
        return fail("border needs format stream (a compact form keeps no border style)");
      }
  }
  return true;
}

namespace {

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
    if (b.size() & 1) b.push_back(0);
  }
  void Bytes(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
  // A length byte and the characters, padded to an even length.
  void PStr(const std::string& s) {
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
    for (int i = 0; i < 10; ++i) U8(given ? x.bytes[i] : 0);
  }
  // No -2 value; the entry options as the extra-properties part when any
  // is given: the 68-byte block, then the entry filter text.
  void OptionalParts(const FormObjectText& o) {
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
    for (int i = 36; i < 68; ++i) U8(0);  // no default text
    PStr(o.entryFilter);
  }
};

void WriteList(Writer& w, const std::vector<FormObjectText>& objects);

void WriteObject(Writer& w, const FormObjectText& o) {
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
      w.W(SInt32(o.text.size()));
      w.Bytes(o.text);
      w.Pad();
      break;
    case kItemPicture:
      w.L(UInt32(o.pictureData.size()));
      w.b.insert(w.b.end(), o.pictureData.begin(), o.pictureData.end());
      w.Pad();
      break;
    case kItemSubform:
      w.U8(o.subformFlags);
      w.U8(0);
      w.W(o.source);
      w.U8(o.rowDoubleClickAction);
      w.U8(o.emptyDoubleClickAction);
      w.L(o.selectionMode);
      w.U8(UInt8(o.listForm.size()));
      for (size_t i = 0; i < 11; ++i) w.U8(i < o.listForm.size() ? UInt8(o.listForm[i]) : 0);
      w.U8(UInt8(o.text.size()));
      for (size_t i = 0; i < 15; ++i) w.U8(i < o.text.size() ? UInt8(o.text[i]) : 0);
      w.W(0);
      break;
    case kItemMatrix:
      for (int i = 8; i < 30; ++i) w.U8(0);
      w.W(o.foreground);
      w.W(o.background);
      w.W(0);
      w.W(0);
      break;
    case kItemGroup: WriteList(w, o.members); break;
    default:  // the shapes
      w.W(o.penWidth);
      w.W(o.penHeight);
      w.U8(0);
      w.U8(0);
      // A black pen, an empty fill.
      for (int i = 0; i < 8; ++i) w.U8(0xFF);
      for (int i = 0; i < 8; ++i) w.U8(0);
      w.W(o.foreground);
      w.W(o.background);
      break;
  }
}

void WriteList(Writer& w, const std::vector<FormObjectText>& objects) {
  for (const FormObjectText& o : objects) WriteObject(w, o);
  w.Step(0);
}

}  // namespace

std::vector<UInt8> WriteCompactForm(const FormText& form) {
  Writer w;
  w.U8(13);
  w.U8(0);
  w.W(SInt32(form.pages.size()));
  for (const std::vector<FormObjectText>& page : form.pages) WriteList(w, page);
  return w.b;
}

}  // namespace toolsform
