// q7rez: compiles a resource source text into a resource file.
//
//   q7rez -o OUTPUT [--pack FOLDER] SOURCE...
//
// --pack adds the resources of a language pack (tools/pack/LanguagePack.h),
// so the application's resources and its language are one file.
//
// The program's own resources (string lists, settings, tables) are kept in
// the repository as readable text and compiled at build time, so nothing
// binary is checked in. A source holds resource definitions:
//
//   # a comment runs to the end of the line
//   resource 'STR#' (149, "Time units", purgeable) {
//     "hour"            # item 1
//     @10 "PM"          # item 10; items 2-9 are empty unless given
//   }
//   resource 'STR ' (100) { "one string" }
//   resource 'QSTK' (3) { long 524288 }
//   resource 'cicn' (2000, "ArrowTop") { png "images/ArrowTop.png" }
//
// Between the parentheses: the id, then optionally a name and the attributes
// sysheap, purgeable, locked, protected, preload. 'STR#' bodies are the items
// (with @N to jump to item N); a 'STR ' body is one string. Every other type
// is a sequence of fields: byte N..., word N..., long N... (big-endian; each
// takes one number or more), pstring "..."
// (a length byte and the text; pstring N "..." pads it with zeros to N
// bytes), string "..." (the bytes alone), hex "..."
// (pairs of hex digits, spaces ignored), picture "image.png" (a PNG beside
// the source, recorded as a picture: the pixels copied onto themselves in
// a 32-bit world while the picture recorder runs, as the program records
// its own drawing), shape "kind" W H R G B (a picture of W x H pixels
// recorded while one shape in that solid colour is painted over a white
// ground: kind rect, oval, diamond, triangle or bars),
// png "path" (the 'cicn' colour icon
// of a PNG file, its path relative to the source's folder: 8-bit pixels,
// the mask from the PNG's opacity; the drawing layer reads and writes it),
// form "path" (a form written as text, docs/formats/form-text.md, beside
// the source: the compact bytes of a 'FOQ7' of the application's own
// forms, which belong to no table and hold no fields, subforms or methods).
//
// String literals take the escapes \" \\ \n \r \t and \xNN; other text is
// UTF-8 and is stored in Mac Roman, so a character with no Mac Roman byte is
// an error. Errors name the file and line and leave no output file behind.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextEncoding.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/QuickDraw.h"
#include "tools/form/FormText.h"
#include "tools/form/stream/FormStream.h"
#include "tools/pack/LanguagePack.h"

namespace {

struct Definition {
  ResType type = 0;
  SInt16 id = 0;
  bool hasName = false;
  std::string name;
  SInt16 attributes = 0;
  std::string data;
};

class Parser {
 public:
  Parser(std::string file, std::string text) : file_(std::move(file)), text_(std::move(text)) {}

  bool Parse(std::vector<Definition>* out) {
    while (SkipSpace(), pos_ < text_.size()) {
      Definition d;
      if (!Keyword("resource") || !ParseType(&d.type) || !Expect('(') || !ParseHeader(&d) ||
          !Expect('{'))
        return false;
      const bool ok = d.type == MakeOSType("STR#")   ? ParseStringList(&d.data)
                      : d.type == MakeOSType("STR ") ? ParseOneString(&d.data)
                                                     : ParseFields(&d.data);
      if (!ok || !Expect('}')) return false;
      out->push_back(std::move(d));
    }
    return true;
  }

 private:
  bool Fail(const std::string& what) {
    if (error_.empty()) {
      int line = 1;
      for (size_t i = 0; i < pos_ && i < text_.size(); ++i) line += text_[i] == '\n';
      std::fprintf(stderr, "%s:%d: %s\n", file_.c_str(), line, what.c_str());
      error_ = what;
    }
    return false;
  }

  void SkipSpace() {
    while (pos_ < text_.size()) {
      if (text_[pos_] == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(text_[pos_]))) {
        ++pos_;
      } else {
        break;
      }
    }
  }

  bool Peek(char c) {
    SkipSpace();
    return pos_ < text_.size() && text_[pos_] == c;
  }

  bool Expect(char c) {
    if (!Peek(c)) return Fail(std::string("expected '") + c + "'");
    ++pos_;
    return true;
  }

  std::string Word() {
    SkipSpace();
    size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
      ++pos_;
    return text_.substr(start, pos_ - start);
  }

  bool Keyword(const char* k) {
    size_t at = pos_;
    if (Word() == k) return true;
    pos_ = at;
    return Fail(std::string("expected ") + k);
  }

  bool ParseNumber(SInt64* value, SInt64 low, SInt64 high) {
    SkipSpace();
    const char* begin = text_.c_str() + pos_;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(begin, &end, 0);
    if (end == begin || errno) return Fail("expected a number");
    pos_ += size_t(end - begin);
    if (v < low || v > high) return Fail("number out of range");
    *value = v;
    return true;
  }

  // True when the next token starts a number (a digit, or a sign before one).
  bool NumberFollows() {
    SkipSpace();
    if (pos_ >= text_.size()) return false;
    size_t at = pos_;
    if (text_[at] == '-' || text_[at] == '+') ++at;
    return at < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at]));
  }

  bool ParseType(ResType* type) {
    SkipSpace();
    if (pos_ + 6 > text_.size() || text_[pos_] != '\'' || text_[pos_ + 5] != '\'')
      return Fail("expected a four-character type in single quotes");
    ResType t = 0;
    for (int i = 1; i <= 4; ++i) t = (t << 8) | UInt8(text_[pos_ + size_t(i)]);
    pos_ += 6;
    *type = t;
    return true;
  }

  bool ParseHeader(Definition* d) {
    SInt64 id = 0;
    if (!ParseNumber(&id, -32768, 32767)) return false;
    d->id = SInt16(id);
    while (Peek(',')) {
      ++pos_;
      if (Peek('"')) {
        if (!ParseString(&d->name)) return false;
        if (d->name.size() > 255) return Fail("name longer than 255 bytes");
        d->hasName = true;
        continue;
      }
      const std::string attr = Word();
      static const std::pair<const char*, SInt16> kAttributes[] = {{"sysheap", resSysHeap},
                                                                   {"purgeable", resPurgeable},
                                                                   {"locked", resLocked},
                                                                   {"protected", resProtected},
                                                                   {"preload", resPreload}};
      bool known = false;
      for (auto& [word, bit] : kAttributes)
        if (attr == word) {
          d->attributes = SInt16(d->attributes | bit);
          known = true;
        }
      if (!known) return Fail("unknown attribute '" + attr + "'");
    }
    return Expect(')');
  }

  // A string literal, converted to Mac Roman bytes.
  bool ParseString(std::string* out) {
    if (!Expect('"')) return false;
    std::u16string units;
    std::string raw;  // \x bytes are Mac Roman already: keep them apart
    out->clear();
    auto flushUtf8 = [&]() -> bool {
      if (raw.empty()) return true;
      std::vector<UniChar> u(raw.size());
      SInt32 consumed = 0, produced = 0;
      if (!DecodeUTF8(reinterpret_cast<const UInt8*>(raw.data()), SInt32(raw.size()), &consumed,
                      u.data(), SInt32(u.size()), &produced))
        return Fail("text is not UTF-8");
      for (SInt32 i = 0; i < produced; ++i) {
        UInt8 b;
        if (!UnicodeToMacRoman(u[size_t(i)], &b)) return Fail("character has no Mac Roman byte");
        out->push_back(char(b));
      }
      raw.clear();
      return true;
    };
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      if (c == '\n') return Fail("string runs past the end of the line");
      if (c != '\\') {
        raw.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) break;
      char e = text_[pos_++];
      if (!flushUtf8()) return false;
      switch (e) {
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case '"':
        case '\\': out->push_back(e); break;
        case 'x': {
          if (pos_ + 2 > text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[pos_])) ||
              !std::isxdigit(static_cast<unsigned char>(text_[pos_ + 1])))
            return Fail("\\x needs two hex digits");
          out->push_back(char(std::stoi(text_.substr(pos_, 2), nullptr, 16)));
          pos_ += 2;
          break;
        }
        default: return Fail(std::string("unknown escape \\") + e);
      }
    }
    if (pos_ >= text_.size()) return Fail("unterminated string");
    ++pos_;
    return flushUtf8();
  }

  bool ParsePString(std::string* data) {
    std::string s;
    if (!ParseString(&s)) return false;
    if (s.size() > 255) return Fail("string longer than 255 bytes");
    data->push_back(char(s.size()));
    data->append(s);
    return true;
  }

  bool ParseStringList(std::string* data) {
    std::vector<std::string> items;
    size_t next = 0;  // index of the next item, from 0
    while (!Peek('}')) {
      if (Peek('@')) {
        ++pos_;
        SInt64 n = 0;
        if (!ParseNumber(&n, 1, 32767)) return false;
        if (size_t(n - 1) < next) return Fail("item numbers must increase");
        next = size_t(n - 1);
      }
      std::string item;
      if (!ParsePString(&item)) return false;
      if (items.size() <= next) items.resize(next + 1, std::string(1, '\0'));
      items[next++] = item;
    }
    if (items.size() > 32767) return Fail("too many items");
    data->push_back(char(items.size() >> 8));
    data->push_back(char(items.size()));
    for (auto& s : items) data->append(s);
    return true;
  }

  bool ParseOneString(std::string* data) { return ParsePString(data); }

  // The PNG named relative to the source's folder, recorded as a picture of
  // its size.
  bool AppendRecordedPicture(const std::string& name, std::string* data) {
    const size_t slash = file_.rfind('/');
    const std::string path = (slash == std::string::npos ? "" : file_.substr(0, slash + 1)) + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot read " + path);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::RGBImage image;
    if (platform::draw::DecodePng(reinterpret_cast<const UInt8*>(bytes.data()),
                                  SInt64(bytes.size()), platform::kLargestPixelPictWidth,
                                  platform::kLargestPixelPictHeight, &image) != noErr)
      return Fail(path + " is not a PNG image the program reads");
    const Rect bounds{0, 0, SInt16(image.height), SInt16(image.width)};
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr)
      return Fail("no memory for " + path);
    PixMapHandle pixels = GetGWorldPixMap(world);
    LockPixels(pixels);
    auto* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pixels));
    const SInt32 rowBytes = GetPixRowBytes(pixels);
    for (SInt32 y = 0; y < image.height; ++y)
      for (SInt32 x = 0; x < image.width; ++x) {
        UInt8* px = base + SInt64(y) * rowBytes + 4 * x;
        const UInt8* rgb = image.rgb.data() + (SInt64(y) * image.width + x) * 3;
        px[0] = 0;
        px[1] = rgb[0];
        px[2] = rgb[1];
        px[3] = rgb[2];
      }
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    OpenCPicParams header{};
    header.srcRect = bounds;
    header.hRes = header.vRes = 0x00480000;
    header.version = -2;
    PicHandle picture = OpenCPicture(&header);
    if (picture) {
      ForeColor(blackColor);
      BackColor(whiteColor);
      const BitMap* bits = GetPortBitMapForCopyBits(world);
      CopyBits(bits, bits, &bounds, &bounds, srcCopy, nullptr);
      ClosePicture();
    }
    SetGWorld(savedPort, savedDevice);
    UnlockPixels(pixels);
    DisposeGWorld(world);
    const bool recorded = picture && *picture && (**picture).picSize != -1;
    if (recorded)
      data->append(reinterpret_cast<const char*>(*picture),
                   size_t(GetHandleSize(reinterpret_cast<Handle>(picture))));
    if (picture) KillPicture(picture);
    return recorded || Fail("could not record " + path);
  }

  // A picture of one shape painted in a solid colour over white, recorded
  // as the program records its own drawing.
  bool AppendShapePicture(std::string* data) {
    std::string kind;
    if (!ParseString(&kind)) return false;
    SInt64 width = 0, height = 0, red = 0, green = 0, blue = 0;
    if (!ParseNumber(&width, 1, 1024) || !ParseNumber(&height, 1, 1024) ||
        !ParseNumber(&red, 0, 255) || !ParseNumber(&green, 0, 255) || !ParseNumber(&blue, 0, 255))
      return false;
    if (kind != "rect" && kind != "oval" && kind != "diamond" && kind != "triangle" &&
        kind != "bars")
      return Fail("unknown shape '" + kind + "'");
    const SInt16 w = SInt16(width);
    const SInt16 h = SInt16(height);
    const Rect bounds{0, 0, h, w};
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr)
      return Fail("no memory for a shape");
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    OpenCPicParams header{};
    header.srcRect = bounds;
    header.hRes = header.vRes = 0x00480000;
    header.version = -2;
    PicHandle picture = OpenCPicture(&header);
    if (picture) {
      const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
      const RGBColor colour{UInt16(red * 257), UInt16(green * 257), UInt16(blue * 257)};
      RGBForeColor(&white);
      PaintRect(&bounds);
      RGBForeColor(&colour);
      if (kind == "rect") {
        Rect r = bounds;
        InsetRect(&r, SInt16(w / 8), SInt16(h / 8));
        PaintRect(&r);
      } else if (kind == "oval") {
        PaintOval(&bounds);
      } else if (kind == "bars") {
        for (SInt16 x = 0; x < w; x = SInt16(x + 2 * std::max<SInt16>(1, SInt16(w / 6)))) {
          const Rect r{0, x, h,
                       SInt16(std::min<SInt32>(w, x + std::max<SInt16>(1, SInt16(w / 6))))};
          PaintRect(&r);
        }
      } else {
        PolyHandle poly = OpenPoly();
        if (kind == "diamond") {
          MoveTo(SInt16(w / 2), 0);
          LineTo(w, SInt16(h / 2));
          LineTo(SInt16(w / 2), h);
          LineTo(0, SInt16(h / 2));
          LineTo(SInt16(w / 2), 0);
        } else {
          MoveTo(SInt16(w / 2), 0);
          LineTo(w, h);
          LineTo(0, h);
          LineTo(SInt16(w / 2), 0);
        }
        ClosePoly();
        if (poly) {
          PaintPoly(poly);
          KillPoly(poly);
        }
      }
      ForeColor(blackColor);
      ClosePicture();
    }
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(world);
    const bool recorded = picture && *picture && (**picture).picSize != -1;
    if (recorded)
      data->append(reinterpret_cast<const char*>(*picture),
                   size_t(GetHandleSize(reinterpret_cast<Handle>(picture))));
    if (picture) KillPicture(picture);
    return recorded || Fail("could not record a shape");
  }

  bool ParseFields(std::string* data) {
    while (!Peek('}')) {
      const std::string field = Word();
      SInt64 v = 0;
      // byte, word and long take one number or more (tables are written as rows).
      if (field == "byte") {
        do {
          if (!ParseNumber(&v, -128, 255)) return false;
          data->push_back(char(v));
        } while (NumberFollows());
      } else if (field == "word") {
        do {
          if (!ParseNumber(&v, -32768, 65535)) return false;
          data->push_back(char(v >> 8));
          data->push_back(char(v));
        } while (NumberFollows());
      } else if (field == "long") {
        do {
          if (!ParseNumber(&v, -2147483648LL, 4294967295LL)) return false;
          for (int shift = 24; shift >= 0; shift -= 8) data->push_back(char(v >> shift));
        } while (NumberFollows());
      } else if (field == "pstring") {
        // "pstring N" pads the string with zeros to N bytes, its length
        // byte included (a Str15 is "pstring 16").
        SInt64 width = 0;
        if (NumberFollows() && !ParseNumber(&width, 2, 256)) return false;
        const size_t start = data->size();
        if (!ParsePString(data)) return false;
        if (width != 0) {
          if (data->size() - start > size_t(width)) return Fail("string longer than its field");
          data->resize(start + size_t(width), '\0');
        }
      } else if (field == "string") {
        std::string s;
        if (!ParseString(&s)) return false;
        data->append(s);
      } else if (field == "hex") {
        std::string s;
        if (!ParseString(&s)) return false;
        std::string digits;
        for (char c : s)
          if (!std::isspace(static_cast<unsigned char>(c))) digits.push_back(c);
        if (digits.size() % 2) return Fail("hex needs pairs of digits");
        for (size_t i = 0; i < digits.size(); i += 2) {
          if (!std::isxdigit(static_cast<unsigned char>(digits[i])) ||
              !std::isxdigit(static_cast<unsigned char>(digits[i + 1])))
            return Fail("not a hex digit");
          data->push_back(char(std::stoi(digits.substr(i, 2), nullptr, 16)));
        }
      } else if (field == "picture") {
        std::string name;
        if (!ParseString(&name) || !AppendRecordedPicture(name, data)) return false;
      } else if (field == "shape") {
        if (!AppendShapePicture(data)) return false;
      } else if (field == "form") {
        std::string path;
        if (!ParseString(&path) || !AppendCompactForm(path, data)) return false;
      } else if (field == "png") {
        std::string path;
        if (!ParseString(&path) || !AppendColorIconOfPng(path, data)) return false;
      } else {
        return Fail("unknown field '" + field + "'");
      }
    }
    return true;
  }

  // The compact bytes of a form text named relative to the source's folder.
  // Its names are the application's: nothing refers to a structure.
  bool AppendCompactForm(const std::string& name, std::string* data) {
    const size_t slash = file_.rfind('/');
    const std::string path = (slash == std::string::npos ? "" : file_.substr(0, slash + 1)) + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot read " + path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    toolsform::FormText form;
    std::string error;
    if (!toolsform::ParseFormText(text, path, &form, &error, false)) return Fail(error);
    if (!form.table.empty()) return Fail(path + ": an application form belongs to no table");
    if (!form.methodFile.empty()) return Fail(path + ": an application form has no method");
    bool structural = false;
    const auto check = [&](const auto& self,
                           const std::vector<toolsform::FormObjectText>& list) -> void {
      for (const toolsform::FormObjectText& o : list) {
        if (o.kind == toolsform::kItemField || o.kind == toolsform::kItemSubform ||
            !o.methodFile.empty())
          structural = true;
        self(self, o.members);
      }
    };
    for (const auto& page : form.pages) check(check, page);
    if (structural)
      return Fail(path + ": an application form holds no fields, subforms or object methods");
    // A text with `format stream` becomes a layout chunk stream, whose
    // variables keep names of up to 31 characters.
    std::vector<UInt8> bytes;
    if (form.stream) {
      if (!toolsform::WriteStreamForm(form, &bytes, &error)) return Fail(path + ": " + error);
    } else {
      bytes = toolsform::WriteCompactForm(form);
    }
    data->append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }

  // The 'cicn' of a PNG file named relative to the source's folder.
  bool AppendColorIconOfPng(const std::string& name, std::string* data) {
    const size_t slash = file_.rfind('/');
    const std::string path = name.empty() || name[0] == '/' || slash == std::string::npos
                                 ? name
                                 : file_.substr(0, slash + 1) + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot read " + path);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::RGBImage image;
    std::vector<UInt8> alpha, icon;
    if (platform::draw::DecodePngWithAlpha(reinterpret_cast<const UInt8*>(bytes.data()),
                                           SInt64(bytes.size()), platform::draw::kLargestColorIcon,
                                           platform::draw::kLargestColorIcon, &image,
                                           &alpha) != noErr)
      return Fail("not a PNG image of at most 256 x 256 pixels: " + path);
    if (platform::draw::EncodeColorIcon(image, alpha, &icon) != noErr)
      return Fail("an icon has at most 256 colours: " + path);
    data->append(reinterpret_cast<const char*>(icon.data()), icon.size());
    return true;
  }

  std::string file_;
  std::string text_;
  size_t pos_ = 0;
  std::string error_;
};

int Usage() {
  std::fprintf(stderr, "usage: q7rez -o output [--pack folder] source...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::vector<std::string> sources;
  std::vector<std::string> packs;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (arg == "--pack" && i + 1 < argc) {
      packs.push_back(argv[++i]);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      sources.push_back(arg);
    }
  }
  if (output.empty() || sources.empty()) return Usage();

  std::vector<Definition> definitions;
  for (const std::string& path : sources) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "q7rez: cannot read %s\n", path.c_str());
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!Parser(path, text.str()).Parse(&definitions)) return 1;
  }
  for (const std::string& folder : packs) {
    pack::PackFiles files;
    std::string error;
    if (!pack::ReadPackFolder(folder, &files, &error)) {
      std::fprintf(stderr, "q7rez: %s\n", error.c_str());
      return 1;
    }
    std::vector<pack::Resource> resources;
    std::vector<pack::Diagnostic> diagnostics;
    const bool compiled = pack::CompilePack(files, &resources, &diagnostics);
    for (pack::Diagnostic d : diagnostics) {
      if (!d.file.empty()) d.file = folder + "/" + d.file;
      std::fprintf(stderr, "%s\n", pack::FormatDiagnostic(d).c_str());
    }
    if (!compiled) return 1;
    for (pack::Resource& r : resources) {
      Definition d;
      d.type = r.type;
      d.id = r.id;
      d.hasName = !r.name.empty();
      d.name = std::move(r.name);
      d.data = std::move(r.data);
      definitions.push_back(std::move(d));
    }
  }
  for (size_t i = 0; i < definitions.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (definitions[i].type == definitions[j].type && definitions[i].id == definitions[j].id) {
        const ResType t = definitions[i].type;
        std::fprintf(stderr, "q7rez: resource '%c%c%c%c' %d defined twice\n", char(t >> 24),
                     char(t >> 16), char(t >> 8), char(t), definitions[i].id);
        return 1;
      }

  const std::string temp = output + ".tmp";
  unlink(temp.c_str());
  OSErr err = platform::CreateResFileAtPath(temp);
  SInt16 ref = err ? -1 : platform::OpenResFileAtPath(temp, fsRdWrPerm);
  if (ref < 0) {
    std::fprintf(stderr, "q7rez: cannot create %s (error %d)\n", temp.c_str(), ResError());
    return 1;
  }
  for (const Definition& d : definitions) {
    Handle h = nullptr;
    PtrToHand(d.data.data(), &h, Size(d.data.size()));
    unsigned char name[256];
    name[0] = UInt8(d.name.size());
    d.name.copy(reinterpret_cast<char*>(name + 1), d.name.size());
    AddResource(h, d.type, d.id, d.hasName ? name : nullptr);
    if (ResError() == noErr && d.attributes) SetResAttrs(h, SInt16(d.attributes | resChanged));
    if (ResError() != noErr) {
      std::fprintf(stderr, "q7rez: cannot add resource id %d (error %d)\n", d.id, ResError());
      DisposeHandle(h);
      platform::CloseAllResFiles();
      unlink(temp.c_str());
      return 1;
    }
  }
  CloseResFile(ref);
  if (ResError() != noErr || rename(temp.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "q7rez: cannot write %s (error %d)\n", output.c_str(), ResError());
    unlink(temp.c_str());
    return 1;
  }
  return 0;
}
