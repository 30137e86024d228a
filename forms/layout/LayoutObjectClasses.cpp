#include "forms/layout/LayoutObjectClasses.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/PictureLibrary.h"
#include "forms/runtime/FormRecords.h"
#include "platform/Memory.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

void MetricsOf(const LayoutTextStyle& style, SInt16* lineHeight, SInt16* ascentAndLeading) {
  FontInfo info{};
  platform::FontMetricsFor(style.font, style.size, style.style, &info);
  *lineHeight = SInt16(info.ascent + info.descent + info.leading);
  *ascentAndLeading = SInt16(info.ascent + info.leading);
}

}  // namespace

// ---- Pictures.

ImageObject::~ImageObject() {
  if (picture_ != nullptr) DisposeHandle(picture_);
}
UInt8 ImageObject::GetRecordKind() const { return kPictureObject; }
void ImageObject::SetPictureAttribute(UInt32 attribute) { pictureAttribute_ = attribute; }
SInt32 ImageObject::GetPictureOption() const { return 0; }
void ImageObject::AdoptPicture(Handle picture) {
  if (picture_ != nullptr && picture_ != picture) DisposeHandle(picture_);
  picture_ = picture;
}

void LibraryImageObject::SetLibraryName(ConstStr255Param name) {
  const UInt8 n = std::min<UInt8>(name[0], 30);
  libraryName_[0] = n;
  std::memcpy(libraryName_ + 1, name + 1, n);
}
void LibraryImageObject::GetLibraryName(Str255 out) const {
  std::memcpy(out, libraryName_, size_t(libraryName_[0]) + 1);
}

Handle LibraryImageObject::FindPicture() {
  if (!indexTaken_) {
    libraryIndex_ = libraryAttribute_;
    indexTaken_ = true;
  }
  Handle index = PictureLibraryIndex();
  if (index != nullptr && libraryIndex_ >= 0 && libraryIndex_ < PictureLibraryEntryCount(index)) {
    Str255 name;
    SInt16 number = 0;
    PictureLibraryEntryAt(index, libraryIndex_, name, &number);
    if (Handle picture = GetPictureResource(number)) return picture;
  }
  return GetOwnPicture();
}

// ---- Texts.

TextObject::~TextObject() {
  if (text_ != nullptr) DisposeHandle(text_);
}
UInt8 TextObject::GetRecordKind() const { return kTextObject; }
void TextObject::GetLineMetrics(SInt16* lineHeight, SInt16* ascentAndLeading) const {
  MetricsOf(style_, lineHeight, ascentAndLeading);
}
void TextObject::AdoptText(Handle text) {
  if (text_ != nullptr && text_ != text) DisposeHandle(text_);
  text_ = text;
}
UInt8 GroupBoxObj::GetRecordKind() const { return kGroupBoxObject; }

// ---- Groups and subforms.

UInt8 GroupObject::GetRecordKind() const { return kGroupObject; }

LayoutObject* LayoutGroupIterator::Current() const {
  const std::vector<LayoutObject*>& members = group_.GetMembers();
  return position_ < members.size() ? members[position_] : nullptr;
}
void LayoutGroupIterator::Next() {
  if (position_ < group_.GetMembers().size()) ++position_;
}

UInt8 SubFormObject::GetRecordKind() const { return kSubformObject; }

// ---- Fields, variables and list boxes.

void EditableObject::GetLineMetrics(SInt16* lineHeight, SInt16* ascentAndLeading) const {
  MetricsOf(style_, lineHeight, ascentAndLeading);
}
UInt8 FieldObject::GetRecordKind() const { return kFieldObject; }
UInt8 VarObject::GetRecordKind() const { return kVariableObject; }
UInt8 VLayoutGrid::GetRecordKind() const { return kListBoxObject; }

}  // namespace forms
