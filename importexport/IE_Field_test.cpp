// The columns: their widths, the texts they export and the texts they
// import, over fields of a table of every kind.
#include "importexport/IE_Field.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/TableStructureList.h"
#include "importexport/IE.h"
#include "importexport/IE_Settings.h"
#include "importexport/ImportExportTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"

namespace {

using namespace ie_test;

// The length comes from byte 0, so zero bytes inside the text survive and no terminator is needed.
std::string ColumnText(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Builds a Pascal string from a C++ one: the length in byte 0, the characters from byte 1, no
// terminator. The text must not exceed 255 characters, as the length has one byte. The pointer the
// conversion gives lives as long as the object, so a temporary serves for the one call it is
// written in.
struct ColumnPText {
  explicit ColumnPText(const std::string& s) {
    bytes[0] = UInt8(s.size());
    std::memcpy(bytes + 1, s.data(), s.size());
  }
  operator ConstStr255Param() const { return bytes; }
  Str255 bytes;
};

class ImportExportColumnsTest : public language::commands::test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    // A fatal failure in the base set-up returns here without stopping this method; going on would
    // use an engine that is not running.
    if (HasFatalFailure()) return;
    table_ = AppendTestTable(recordtest::EveryTypeTable(0), "Every");
    // The display-format characters ('COM#' 8) as the start-up installs them.
    const char chars[10] = {'#', '^', '*', '0', '.', ';', ' ', '&', 0, '-'};
    // Widened through UInt8, so no character can turn into a negative SInt16 where char is signed.
    for (int i = 0; i < 10; ++i)
      shell::AppGlobals().displayFormats[size_t(i)] = SInt16(UInt8(chars[i]));
    settings_ = new IE_Settings(true);
    settings_->table = table_;
    engineObject_ = new IE(settings_, 0);
  }
  void TearDown() override {
    // The globals outlive the fixture. One test sets the separator to a comma, which would
    // otherwise reach the tests that run after it.
    shell::AppGlobals().systemDecimalSeparator = '.';
    shell::AppGlobals().displayFormats = {};
    // The engine object was built over the settings, so it goes before them.
    delete engineObject_;
    delete settings_;
    StopEngineAndLanguage();
  }

  // An import column bound to a field, its text stored in element 0.
  IE_StreamField* Stored(SInt16 field, const std::string& text, const char* format = "",
                         SInt16 dateFormat = 0) {
    auto* column = new IE_StreamField(0, ColumnPText(""), engineObject_);
    // A local item is enough: SetItem binds a copy, which the column owns.
    IE_Item item(table_, field);
    column->SetItem(&item);
    // Copies the length byte and the characters: for "###0.00" that is 1 + 7 = 8 bytes.
    std::memcpy(column->displayFormat, ColumnPText(format), std::strlen(format) + 1);
    column->dateFormat = dateFormat;
    // The format has to be in place before the text goes in: with "Oui;Non" the text "Oui" is true
    // only because the format says so.
    column->StoreText(ColumnPText(text), 0, false);
    return column;
  }
  // The column's export text of element 0, as an export column of that kind.
  std::string Exported(IE_Field* column) {
    // SetItem leaves a stream column's kind as it was made, here 0, so the kind is taken from the
    // bound field before the value is formatted. Without this a date column would be exported by
    // kind 0.
    column->kind = UInt8(column->item->GetFieldKind());
    Str255 out;
    Handle handle = nullptr;
    SInt32 length = 0;
    column->GetValueText(out, 0, &handle, &length, false, false);
    // A text element comes back as the column's own handle with its length, and the other kinds in
    // the Pascal string. The bytes are copied and the handle is not disposed, since the column
    // still owns it.
    if (handle != nullptr) return std::string(*handle, std::size_t(length));
    return ColumnText(out);
  }

  SInt16 table_ = 0;
  IE_Settings* settings_ = nullptr;
  IE* engineObject_ = nullptr;
};

TEST_F(ImportExportColumnsTest, DefaultWidthsFollowTheKind) {
  struct Case {
    SInt16 field;
    SInt16 width;
  };
  // The 20 of kName is the declared length of that alpha field; the other widths follow from the
  // kind alone.
  const Case cases[] = {{kName, 20}, {kAmount, 16}, {kNotes, 80}, {kPhoto, 0},
                        {kBorn, 8},  {kActive, 10}, {kSmall, 10}, {kCount, 10},
                        {kAt, 8},    {kBig, 10},    {kData, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // The column takes over the new item, so nothing here frees it. Its constructor takes the
    // width from the item, which is why the loop can check the field directly.
    IE_CritField column(new IE_Item(table_, c.field), engineObject_);
    EXPECT_EQ(column.width, c.width);
  }
  // An alpha column without item.
  IE_StreamField unbound(0, ColumnPText("x"), engineObject_);
  EXPECT_EQ(unbound.DefaultWidth(), 80);
}

// Each text is converted to a value of the field's kind and formatted again on the way out, so the
// two texts may differ: "3,25" is stored as the real 3.25 and comes out as "3.25".
TEST_F(ImportExportColumnsTest, TextsGoInAndComeBackOutByKind) {
  struct Case {
    const char* what;
    SInt16 field;
    std::string in;
    const char* format;
    std::string out;
    // Rows that give no number use 0, with which the date 05/03/2021 comes out with a two-digit
    // year, as 05/03/21.
    SInt16 dateFormat = 0;
  };
  const Case cases[] = {
      {"alpha", kName, "Zoe", "", "Zoe"},
      {"real with a point", kAmount, "3.25", "", "3.25"},
      {"real with a comma", kAmount, "3,25", "", "3.25"},
      {"real, thousands then a point", kAmount, "1,234.5", "", "1234.5"},
      {"real through a display format", kAmount, "2.5", "###0.00", "2.50"},
      {"integer", kSmall, "-12", "", "-12"},
      {"longint", kCount, "70000", "", "70000"},
      {"8-byte integer", kBig, "5000000000", "", "5000000000"},
      {"date", kBorn, "05/03/2021", "", "05/03/21"},
      {"time", kAt, "10:20:30", "", "10:20:30"},
      // Dates and times by the column's format number (month first here).
      {"date in format 7", kBorn, "05/03/2021", "", "05/03/2021", 7},
      {"date in format 8", kBorn, "05/03/2021", "", "2021-05-03T00:00:00", 8},
      {"time in format 2", kAt, "10:20:30", "", "10:20", 2},
      {"time in format 5", kAt, "13:00:00", "", "1:00 PM", 5},
      {"boolean word", kActive, "True", "", "True"},
      {"boolean by collation", kActive, "TRUE", "", "True"},
      {"boolean anything else", kActive, "yes", "", "False"},
      {"boolean by its format", kActive, "Oui", "Oui;Non", "Oui"},
      {"boolean false by its format", kActive, "True", "Oui;Non", "Non"},
      {"text", kNotes, "some words", "", "some words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IE_StreamField* column = Stored(c.field, c.in, c.format, c.dateFormat);
    EXPECT_EQ(Exported(column), c.out);
    delete column;
  }
}

TEST_F(ImportExportColumnsTest, TextsThatDoNotConvertLeaveTheEmptyValueAndAreCounted) {
  // A date no calendar has, or a number with letters in it, is no value
  // the field can hold: the element keeps its kind's empty value, the store
  // answers the error, and the engine counts it with its place.
  struct Case {
    const char* what;
    SInt16 field;
    std::string in;
    std::string out;
    bool bad;
  };
  const Case cases[] = {
      {"month 13, day 45", kBorn, "13/45/2003", "00/00/00", true},
      {"February 30", kBorn, "02/30/2021", "00/00/00", true},
      {"a word as a date", kBorn, "soon", "00/00/00", true},
      {"the empty date in zeros", kBorn, "00/00/00", "00/00/00", false},
      {"a blank date", kBorn, "  ", "00/00/00", false},
      {"a day of the calendar", kBorn, "02/28/2021", "02/28/21", false},
      {"a number with a letter", kAmount, "12x", "0", true},
      {"a sign alone", kCount, "-", "0", true},
      {"a hexadecimal longint", kCount, "0x1F", "31", false},
      {"an exponent", kAmount, "1e3", "1000", false},
      {"an integer with a letter", kSmall, "4a", "0", true},
      {"an 8-byte integer with a letter", kBig, "5000000000z", "0", true},
      {"an empty number", kAmount, "", "0", false},
      // Texts of other kinds always convert.
      {"alpha", kName, "12x", "12x", false},
      {"boolean", kActive, "13/45/2003", "False", false},
  };
  SInt32 bad = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The engine object is shared by all rows and its count adds up, so it starts afresh for each
    // one; otherwise the second bad row would find a count of 2.
    engineObject_->badValues = IE_BadValues{};
    // Built by hand and not through Stored, which drops the answer of StoreText that this test
    // checks.
    auto* column = new IE_StreamField(0, ColumnPText(""), engineObject_);
    IE_Item item(table_, c.field);
    column->SetItem(&item);
    EXPECT_EQ(column->StoreText(ColumnPText(c.in), 0, false), c.bad ? kIEBadValue : 0);
    EXPECT_EQ(Exported(column), c.out);
    EXPECT_EQ(engineObject_->badValues.count, c.bad ? 1 : 0);
    if (c.bad) {
      ASSERT_EQ(engineObject_->badValues.places.size(), 1u);
      // The recorded place quotes the refused text, so a user can find it in the document: for the
      // fourth bad row it contains "12x" in quotes.
      EXPECT_NE(engineObject_->badValues.places[0].find("\"" + c.in + "\""), std::string::npos);
      ++bad;
    }
    delete column;
  }
  // Guards the table itself: seven of its rows are bad, so a row whose flag is changed by mistake
  // is noticed.
  EXPECT_EQ(bad, 7);
}

TEST_F(ImportExportColumnsTest, ARealTakesItsSeparatorFromTheTextWhateverTheSystemsIs) {
  // A comma as the system's separator makes "7.75" the text that disagrees with the system, while
  // "7,75" agrees with it; both must give 7.75.
  shell::AppGlobals().systemDecimalSeparator = ',';
  IE_StreamField* point = Stored(kAmount, "7.75");
  IE_StreamField* comma = Stored(kAmount, "7,75");
  // Array elements count from 1, so the text stored at chunk position 0 is read as element 1.
  EXPECT_DOUBLE_EQ(GetArrayElementAsReal(&point->values, 1), 7.75);
  EXPECT_DOUBLE_EQ(GetArrayElementAsReal(&comma->values, 1), 7.75);
  // The system's separator is back after each conversion.
  EXPECT_EQ(shell::AppGlobals().systemDecimalSeparator, ',');
  delete point;
  delete comma;
}

TEST_F(ImportExportColumnsTest, TrueTextIsTheFormatsFirstPartOrTheTrueWord) {
  struct Case {
    SInt16 field;
    const char* format;
    const char* text;
    bool isTrue;
  };
  // With a format, its part before the semicolon replaces the language's word, so "True" is not
  // true under "Ja;Nein". A format without a semicolon is the true text as a whole. Case does not
  // matter: "ja" matches "Ja".
  const Case cases[] = {
      {kActive, "", "True", true},         {kActive, "", "tRUE", true},
      {kActive, "", "False", false},       {kActive, "Ja;Nein", "ja", true},
      {kActive, "Ja;Nein", "True", false}, {kActive, "Ja", "Ja", true},
      {kName, "", "True", false},  // only boolean columns have a true text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " / " + c.text);
    IE_StreamField column(0, ColumnPText(""), engineObject_);
    IE_Item item(table_, c.field);
    column.SetItem(&item);
    std::memcpy(column.displayFormat, ColumnPText(c.format), std::strlen(c.format) + 1);
    EXPECT_EQ(column.IsTrueText(ColumnPText(c.text)), c.isTrue);
  }
}

TEST_F(ImportExportColumnsTest, ALongTextTravelsWholeThroughItsHandle) {
  auto* column = new IE_StreamField(0, ColumnPText(""), engineObject_);
  IE_Item item(table_, kNotes);
  column->SetItem(&item);
  // 300 characters are more than the 255 a Pascal string can hold, so this text can come through
  // whole by its handle alone.
  const std::string longText(300, 'q');
  Handle h = NewHandle(300);
  std::memcpy(*h, longText.data(), 300);
  // The column takes the handle because a text field has a text element; disposing it here as well
  // would free it twice.
  column->StoreHandle(h, 300, 0, false);  // the column owns it now
  EXPECT_EQ(Exported(column), longText);
  delete column;
}

TEST_F(ImportExportColumnsTest, ColumnsWithoutItemOrOfPicturesExportNothing) {
  IE_StreamField unbound(0, ColumnPText(""), engineObject_);
  // Without an item there is no kind to convert to: the store answers 0, which is no error, and
  // makes no array.
  EXPECT_EQ(unbound.StoreText(ColumnPText("ignored"), 0, false), 0);
  EXPECT_FALSE(unbound.HasValues());
  Str255 out;
  Handle handle = nullptr;
  SInt32 length = 0;
  unbound.GetValueText(out, 0, &handle, &length, false, false);
  EXPECT_EQ(out[0], 0);

  IE_CritField picture(new IE_Item(table_, kPhoto), engineObject_);
  // The array is made first so that the column does have values; what keeps the output empty is
  // the picture kind with option off, not a lack of values.
  ASSERT_TRUE(picture.PrepareValues(kPictureArrayType));
  picture.GetValueText(out, 0, &handle, &length, false, false);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(handle, nullptr);
}

// A column keeps a picture or a BLOB as it was stored: its kind and its bytes,
// the zero bytes included.
TEST_F(ImportExportColumnsTest, PicturesAndBlobsComeBackWithTheirKindAndBytes) {
  // The length 6 is given because the text starts with a zero byte: built from the pointer alone,
  // the string would be empty.
  const std::string bytes("\x00\x01\xFFQ7\x00", 6);
  for (const UInt8 type : {UInt8(kPictureType), UInt8(kBlobType)}) {
    SCOPED_TRACE(int(type));
    IE_StreamField column(type, ColumnPText("c"), engineObject_);
    LangValue value;
    value.type = type;
    value.size = SInt32(bytes.size());
    value.handle = NewHandle(Size(bytes.size()));
    std::memcpy(*value.handle, bytes.data(), bytes.size());
    column.StoreValue(&value, 0);
    // The same value is stored twice and then disposed, so the two elements read back below can be
    // right only if the column made copies of its own.
    column.StoreValue(&value, 1);
    DisposeValue(&value);
    // Cuts the array from 200 elements to the two that were stored.
    column.SetElementCount(2);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    for (SInt32 i = 0; i < 2; ++i) {
      LangValue back;
      column.ReadElement(i, &back);
      EXPECT_EQ(back.type, type);
      // Stops the test before the bytes are read, as the string below takes six bytes from the
      // handle whatever its size.
      ASSERT_EQ(back.size, SInt32(bytes.size()));
      ASSERT_NE(back.handle, nullptr);
      EXPECT_EQ(std::string(*back.handle, bytes.size()), bytes);
      DisposeValue(&back);
    }
  }
}

// The array has its full size from the first store on; SetElementCount then cuts it to the records
// really loaded.
TEST_F(ImportExportColumnsTest, AChunkArrayHasTwoHundredElementsUntilItsCountIsSet) {
  IE_StreamField* column = Stored(kCount, "5");
  EXPECT_EQ(column->values.array.count, kIEColumnArraySize);
  column->SetElementCount(17);
  EXPECT_EQ(column->values.array.count, 17);
  // Past the count a column reads empty.
  column->StoreText(ColumnPText("9"), 20, false);
  Str255 out;
  Handle handle = nullptr;
  SInt32 length = 0;
  // Set by hand because this test calls GetValueText directly and not through Exported. Position
  // 20 is element 21, beyond the 17 that are left, so the text is empty.
  column->kind = kFieldLongint;
  column->GetValueText(out, 20, &handle, &length, false, false);
  EXPECT_EQ(out[0], 0);
  delete column;
}

TEST_F(ImportExportColumnsTest, DecimalPlacesCountTheDigitPlaceholdersAfterTheSeparator) {
  struct Case {
    const char* format;
    SInt16 places;
  };
  // Both 0 and # count as places, so "0.###" gives 3. Counting ends at the first other character:
  // "0.0x0" gives 1, the 0 after the x being left out.
  const Case cases[] = {{"###0.00", 2}, {"0.###", 3}, {"###0", 0}, {"", 0}, {"0.0x0", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    IE_CritField column(new IE_Item(table_, kAmount), engineObject_);
    std::memcpy(column.displayFormat, ColumnPText(c.format), std::strlen(c.format) + 1);
    EXPECT_EQ(column.GetDecimalPlaces(), c.places);
  }
}

TEST_F(ImportExportColumnsTest, TheListFontComesFromTheStyleResourceElseCourier) {
  // No resource file at all: the fallback.
  platform::CloseAllResFiles();
  Str255 name;
  // The style starts at -1 so that the expected 0 proves the call wrote it.
  SInt16 size = 0, style = -1;
  GetListFont(name, &size, &style);
  EXPECT_EQ(ColumnText(name), "courier");
  EXPECT_EQ(size, 12);
  EXPECT_EQ(style, 0);

  // A resource file of the test's own on top of the chain with a 'Stl#' 431
  // whose second entry (at byte 208) names the font.
  const char* tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/ie_list_font.rsrc";
  // Removes what an interrupted run may have left, which could make the creation below fail.
  std::remove(path.c_str());
  ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
  const SInt16 file = platform::OpenResFileAtPath(path, fsRdWrPerm);
  ASSERT_GT(file, 0);
  Handle entries = NewHandleClear(412);
  UInt8* bytes = reinterpret_cast<UInt8*>(*entries);
  // The name is a Pascal string at byte 36 of the entry: the length 6 and six letters, 7 bytes in
  // all. The size and the style are single bytes at 102 and 103 of the same entry.
  std::memcpy(bytes + 208 + 36, "\x06Monaco", 7);
  bytes[208 + 102] = 9;
  bytes[208 + 103] = 1;
  // From here on the handle belongs to the resource file, so the test does not dispose it.
  AddResource(entries, 'Stl#', 431, ColumnPText(""));
  GetListFont(name, &size, &style);
  EXPECT_EQ(ColumnText(name), "Monaco");
  EXPECT_EQ(size, 9);
  EXPECT_EQ(style, 1);
  CloseResFile(file);
  std::remove(path.c_str());
}

}  // namespace
