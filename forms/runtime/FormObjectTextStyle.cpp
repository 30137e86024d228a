/*
 * Reads the font number, size and style from a form object's record by switching on the record's
 * kind and then using that kind's accessors.
 */
#include "forms/runtime/FormObjectTextStyle.h"

#include "forms/runtime/FormRecords.h"

namespace forms {

namespace {

// Taking the accessors as template parameters lets one body serve every record layout.
template <typename Font, typename Size, typename Face>
void Read(Handle record, SInt16* font, SInt16* size, Style* style) {
  *font = Font::Get(record);
  *size = Size::Get(record);
  *style = Style(Face::Get(record));
}

}  // namespace

// A record too short to hold its font fields still answers true, with zeros for them, because the
// accessors read 0 past the end.
bool GetObjectTextStyle(Handle objectRecord, SInt16* font, SInt16* size, Style* style) {
  if (objectRecord == nullptr || *objectRecord == nullptr) return false;
  switch (FormObjectRecord::kind::Get(objectRecord)) {
    case kFieldObject:
      Read<FieldObjectRecord::fontNumber, FieldObjectRecord::fontSize,
           FieldObjectRecord::fontStyle>(objectRecord, font, size, style);
      return true;
    case kVariableObject:
      Read<VariableObjectRecord::fontNumber, VariableObjectRecord::fontSize,
           VariableObjectRecord::fontStyle>(objectRecord, font, size, style);
      return true;
    case kTextObject:
    // A group box is stored in a static text's record, so the text offsets apply.
    case kGroupBoxObject:
      Read<TextObjectRecord::fontNumber, TextObjectRecord::fontSize, TextObjectRecord::fontStyle>(
          objectRecord, font, size, style);
      return true;
    default: return false;
  }
}

}  // namespace forms
