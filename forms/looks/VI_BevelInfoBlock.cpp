/*
 * Turns a bevel button's parameter string into fields, loads the pictures they name and tells
 * which part a point hits. Both Init methods take the same path: an optional Reset,
 * ParseParameters, LoadPictures, then needsLayout is set. Parsing has to come first, because the
 * parsed flags, bevel kind and references decide what is loaded. HitPart relies on bounds and on
 * the arrow rectangle, which a layout must have filled. ReplacePicture is where the held picture
 * references change hands.
 */
#include "forms/looks/VI_BevelInfoBlock.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/structure/PseudoResources.h"
#include "framework/system/CachedBitmaps.h"
#include "framework/system/PStrings.h"
#include "framework/system/ProgramNames.h"
#include "language/commands/ResourceFileCommands.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/Resources.h"
#include "shell/LanguageSymbols.h"

namespace forms {

namespace {

// Cuts at 255 because the length byte can hold no more; dest needs room for 256 bytes.
void StoreText(StringPtr dest, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), 255);
  dest[0] = static_cast<unsigned char>(n);
  std::memcpy(dest + 1, text.data(), n);
}

// Goes through a Str255 because PStringToLong takes a Pascal string. Callers narrow the result, so
// a show flag given as 256 is stored as 0.
SInt32 FieldNumber(const std::string& text) {
  Str255 p;
  StoreText(p, text);
  return PStringToLong(p);
}

}  // namespace

VI_BevelInfoBlock::VI_BevelInfoBlock() { Reset(); }

VI_BevelInfoBlock::~VI_BevelInfoBlock() {
  ReplacePicture(&icon, nullptr);
  ReplacePicture(&background, nullptr);
}

void VI_BevelInfoBlock::Reset() {
  title[0] = 0;
  iconReference[0] = 0;
  backgroundReference[0] = 0;
  titlePlacement = 0;
  showTitle = 0;
  showIcon = 0;
  parsed = 0;
  bevelKind = kPlainFrame;
  horizontalInset = 10;
  verticalInset = 10;
  needsLayout = 1;
  pressedOffset = 0;
  multiLineTitle = 0;
  arrowKind = kNoArrow;
  arrowRect = Rect{0, 0, 0, 0};
  bounds = Rect{0, 0, 0, 0};
  underlineOnHover = 0;
}

void VI_BevelInfoBlock::InitFromDescription(const Rect& r, ConstStr255Param params, bool reset) {
  if (reset) Reset();
  owner = nullptr;
  bounds = r;
  // ParseParameters reads the length byte at once, so a null string has to become an empty one.
  static const unsigned char kEmpty[] = {0};
  ParseParameters(params != nullptr ? params : kEmpty);
  LoadPictures();
  needsLayout = 1;
}

void VI_BevelInfoBlock::InitFromObject(VI_BevelOwner* object, bool reset) {
  if (reset) Reset();
  owner = object;
  if (object != nullptr) {
    bounds = object->GetBevelBounds();
    Str255 params;
    object->GetBevelParameters(params);
    ParseParameters(params);
  }
  LoadPictures();
  needsLayout = 1;
}

void VI_BevelInfoBlock::ParseParameters(ConstStr255Param params) {
  if (params[0] == 0) {
    bevelKind = kPlainFrame;
    return;
  }
  ConstStringPtr symbol = shell::LanguageSymbol(shell::kSymbolParameterSeparator);
  // An empty symbol must not be used for the search: it would match at position 0 each time and
  // every field would come out empty.
  const std::string separator =
      symbol[0] != 0 ? std::string(reinterpret_cast<const char*>(symbol + 1), symbol[0])
                     : std::string(";");
  std::string work(reinterpret_cast<const char*>(params + 1), params[0]);

  // Fields 1 to 10 each end at a separator; a string that stops earlier
  // leaves this field and the later ones as they were.
  for (int field = 1; field <= 10; ++field) {
    const size_t at = work.find(separator);
    if (at == std::string::npos) return;
    const std::string text = work.substr(0, at);
    // The separator may be longer than one character, so its full size is removed along with the
    // field.
    work.erase(0, at + separator.size());
    switch (field) {
      case 1: StoreText(title, text); break;
      case 2: StoreText(iconReference, text); break;
      case 3: StoreText(backgroundReference, text); break;
      case 4: titlePlacement = static_cast<SInt16>(FieldNumber(text)); break;
      case 5: showTitle = static_cast<UInt8>(FieldNumber(text)); break;
      case 6: showIcon = static_cast<UInt8>(FieldNumber(text)); break;
      case 7: bevelKind = static_cast<SInt16>(FieldNumber(text)); break;
      case 8: horizontalInset = static_cast<SInt16>(FieldNumber(text)); break;
      case 9: verticalInset = static_cast<SInt16>(FieldNumber(text)); break;
      default: pressedOffset = static_cast<SInt16>(FieldNumber(text)); break;
    }
  }
  // Field 11 ends the text or the next separator; field 12 is read only
  // when it is the last field.
  const size_t at = work.find(separator);
  // Without another separator, at is npos and substr takes the whole rest. For "0;1;9" the arrow
  // kind is 0, and the rest "1;9" still holds a separator, so the 1 is ignored.
  arrowKind = static_cast<SInt16>(FieldNumber(work.substr(0, at)));
  // Only Reset clears this, so a block once parsed stays parsed when a shorter string is filled in
  // without a reset.
  parsed = 1;
  if (at == std::string::npos) return;
  const std::string rest = work.substr(at + separator.size());
  if (rest.find(separator) == std::string::npos)
    underlineOnHover = static_cast<UInt8>(FieldNumber(rest));
}

void VI_BevelInfoBlock::LoadPictures() {
  if (showIcon != 0) ReplacePicture(&icon, LoadPicture(iconReference));
  if (bevelKind == kPictureStrip || bevelKind == kStretchedBackground ||
      bevelKind == kTiledBackground) {
    ReplacePicture(&background, LoadPicture(backgroundReference));
  }
}

VCachedBitmap* VI_BevelInfoBlock::LoadPicture(ConstStr255Param reference) {
  if (reference == nullptr || reference[0] == 0) return nullptr;
  // The marker needs at least one character after it; a lone ":" or "?" is looked up as a variable
  // name.
  if (reference[0] >= 2 && (reference[1] == ':' || reference[1] == '?')) {
    Str255 digits;
    digits[0] = UInt8(reference[0] - 1);
    std::memcpy(digits + 1, reference + 2, digits[0]);
    const SInt16 id = SInt16(PStringToLong(digits));
    if (reference[1] == ':') {
      // The language's resource file is current for the lookup.
      const SInt16 saved = CurResFile();
      language::commands::UseCurrentResourceFile();
      VCachedBitmap* bitmap = GetCachedBitmap(id);
      UseResFile(saved);
      return bitmap;
    }
    auto picture = reinterpret_cast<PicHandle>(GetPseudoResource('PICT', id, false));
    if (picture == nullptr) return nullptr;
    auto mask = reinterpret_cast<PicHandle>(GetPseudoResource('MASK', id, false));
    return new VCachedBitmap(picture, mask, 0, 0);
  }
  Str255 name;
  // The name is normalized in place while the reference is const, hence the copy; the extra byte
  // is the length.
  std::memcpy(name, reference, reference[0] + 1u);
  NormalizeInterprocessName(name);
  const StringPtr prefix = InterprocessNamePrefix();
  LangValue value;
  bool found = false;
  if (prefix[0] > 0 && name[0] >= prefix[0] && std::memcmp(name + 1, prefix + 1, prefix[0]) == 0) {
    std::memmove(name + 1, name + 1 + prefix[0], name[0] - prefix[0]);
    name[0] = UInt8(name[0] - prefix[0]);
    found = GetTypedVariable(nullptr, kInterprocessScope, name, &value, nullptr, nullptr, nullptr);
  } else {
    found = GetTypedVariable(nullptr, kProcessScope, name, &value, nullptr, nullptr, nullptr);
  }
  // A variable that holds no picture gives an empty one, not none.
  const bool picture = found && value.type == kPictureType && value.handle != nullptr;
  return new VCachedBitmap(picture ? reinterpret_cast<PicHandle>(value.handle) : nullptr, nullptr,
                           0, 0);
}

bool VI_BevelInfoBlock::IsTrackable() const {
  switch (bevelKind) {
    case 1966:
    case 1967:
    case 1971:
    case 2000:
    case 2002:
    case 2011: return false;
    default: return true;
  }
}

SInt16 VI_BevelInfoBlock::HitPart(Point where) const {
  // The point is not tested here, so any position answers the menu.
  if (arrowKind == kWholeButtonArrow) return kHitMenu;
  auto inside = [&where](const Rect& r) {
    return where.h >= r.left && where.h < r.right && where.v >= r.top && where.v < r.bottom;
  };
  // The emptiness test must come before the widening below, which would turn an empty rectangle at
  // the origin into one from -2 to 2 that takes clicks.
  if (arrowKind == kSeparateArrow) {
    // An arrow no look has laid out yet has no place to be hit.
    if (arrowRect.right <= arrowRect.left || arrowRect.bottom <= arrowRect.top) return kHitNone;
    Rect arrow = arrowRect;
    // A narrow arrow gets a margin of 2: left 90 and right 98 become 88 and 100, so 99 hits and 87
    // misses. A point elsewhere on the button answers none, not button.
    if (arrow.right - arrow.left < 11) {
      arrow.left -= 2;
      arrow.top -= 2;
      arrow.right += 2;
      arrow.bottom += 2;
    }
    return inside(arrow) ? kHitMenu : kHitNone;
  }
  return inside(bounds) ? kHitButton : kHitNone;
}

// Takes over the caller's reference without adding one; null just drops the held picture.
// LoadPicture runs as the argument, so the old picture is released after the new one is obtained.
void VI_BevelInfoBlock::ReplacePicture(VCachedBitmap** held, VCachedBitmap* picture) {
  if (*held != nullptr) (*held)->Release();
  *held = picture;
}

// Expands into a copy, which never grows because each step writes one character for one or two
// read. It should run once per stored title: a backslash kept by the first run would become a line
// break in a second.
bool VI_BevelInfoBlock::ExpandTitleEscapes() {
  Str255 expanded;
  UInt8 n = 0;
  bool lineBreak = false;
  const int length = title[0];
  for (int i = 1; i <= length; ++i) {
    UInt8 c = title[i];
    if (c == '\\') {
      if (i < length && title[i + 1] == '\\') {
        ++i;
      } else {
        c = 13;
        lineBreak = true;
      }
    }
    expanded[++n] = c;
  }
  expanded[0] = n;
  // A line break replaces one character by one, so the length alone does not show that the title
  // changed.
  if (n != length || lineBreak) std::memcpy(title, expanded, size_t(n) + 1);
  multiLineTitle = lineBreak ? 1 : 0;
  return lineBreak;
}

}  // namespace forms
