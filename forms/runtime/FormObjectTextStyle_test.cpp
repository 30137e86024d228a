// Each kind's font lives at its own offsets: a reader that took one kind's
// offsets for another would give the wrong font.
#include "forms/runtime/FormObjectTextStyle.h"

#include <gtest/gtest.h>

#include "forms/runtime/FormRecords.h"
#include "platform/Memory.h"

namespace forms {
namespace {

Handle Kind(Handle record, UInt8 kind) {
  if (record != nullptr) FormObjectRecord::kind::Set(record, kind);
  return record;
}

// The font 21, size 13 and bold, stored where the record's kind keeps them.
template <typename Font, typename Size, typename Face>
void Store(Handle record) {
  Font::Set(record, 21);
  Size::Set(record, 13);
  Face::Set(record, 1);
}

TEST(FormObjectTextStyleTest, EachKindGivesTheFontOfItsOwnRecord) {
  struct Case {
    const char* name;
    Handle (*make)();
    bool hasText;
  } cases[] = {
      {"field", NewFieldObjectRecord, true},
      {"variable", NewVariableObjectRecord, true},
      {"static text", NewTextObjectRecord, true},
      {"group box", [] { return Kind(NewTextObjectRecord(), kGroupBoxObject); }, true},
      {"rectangle", NewRectObjectRecord, false},
      {"picture", NewPictureObjectRecord, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle record = c.make();
    ASSERT_NE(record, nullptr);
    // Every byte after the common header is distinct, so each offset reads
    // a value of its own.
    for (Size i = 16; i < GetHandleSize(record); ++i) (*record)[i] = char(i);
    const UInt8 kind = FormObjectRecord::kind::Get(record);
    if (kind == kFieldObject)
      Store<FieldObjectRecord::fontNumber, FieldObjectRecord::fontSize,
            FieldObjectRecord::fontStyle>(record);
    else if (kind == kVariableObject)
      Store<VariableObjectRecord::fontNumber, VariableObjectRecord::fontSize,
            VariableObjectRecord::fontStyle>(record);
    else if (c.hasText)
      Store<TextObjectRecord::fontNumber, TextObjectRecord::fontSize, TextObjectRecord::fontStyle>(
          record);
    SInt16 font = -1, size = -1;
    Style style = 0xFF;
    ASSERT_EQ(GetObjectTextStyle(record, &font, &size, &style), c.hasText);
    if (!c.hasText) {
      EXPECT_EQ(font, -1) << "untouched";
      DisposeHandle(record);
      continue;
    }
    EXPECT_EQ(font, 21);
    EXPECT_EQ(size, 13);
    EXPECT_EQ(style, 1);
    DisposeHandle(record);
  }
  SInt16 font = 0, size = 0;
  Style style = 0;
  EXPECT_FALSE(GetObjectTextStyle(nullptr, &font, &size, &style));
}

}  // namespace
}  // namespace forms
