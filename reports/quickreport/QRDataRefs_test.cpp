/*
 * Checks the field, formula and variable references of a quick report: the texts and titles they
 * give, the values they fetch from the host, and the chunks they write and read back. The fixture
 * opens one small structure before each test, so table 1 is the valid table throughout. Chunk
 * tests write a reference into a form in memory, read its first chunk into a second reference and
 * compare the two. The damage tests feed the readers altered copies and accept either a refusal or
 * a result that passes their checks. Host tests install handlers that compute values from the
 * numbers passed to them.
 */
#include "reports/quickreport/QRDataRefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/base/ByteSwapTestSupport.h"
#include "engine/structure/ResourceByteOrder.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/layout/CIFF_File.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VValue.h"
#include "framework/system/HostCallback.h"
#include "framework/system/HostVariable.h"
#include "language/core/TokenizedCode.h"
#include "platform/DamagedInputs.h"
#include "platform/Memory.h"
#include "reports/quickreport/QRChunksForTests.h"

namespace quickreport {
namespace {

using test::Id;
using test::ReadFirstChunk;
using test::Text;
using test::WriteInForm;

// [Products]: Name (alpha), Price (real), Notes (text), Lines (a subtable
// of Qty, long integer, and Photo, picture).
class QRDataRefsTest : public FrameworkTest {
 protected:
  // Numbers count from 1 in the order of the AddField calls, so Price is field 2 and Lines is
  // field 4. The tests name the table by number, which is why Append has to answer 1 here.
  void SetUp() override {
    FrameworkTest::SetUp();
    auto table = std::make_unique<TableStructure>();
    table->AddField("Name", 0);
    table->AddField("Price", 1);
    table->AddField("Notes", 2);
    table->AddField("Lines", 7);
    auto lines = std::make_unique<TableStructure>();
    lines->AddField("Qty", 9);
    lines->AddField("Photo", 3);
    // The 4 is the field number of Lines. Qty is therefore addressed as table 1, field 4, subfield
    // 1, and Photo as 1, 4, 2.
    table->SetSubtable(4, std::move(lines));
    ASSERT_EQ(OpenTableStructures().Append(std::move(table), "Products"), 1);
  }
  // The list of structures outlives a single test. A table left in it would make the next SetUp
  // get 2 from Append and stop there.
  void TearDown() override {
    OpenTableStructures().Clear();
    FrameworkTest::TearDown();
  }

  // "[Products]Price * 2" as tokens.
  static Handle PriceTimesTwo() {
    // Each call builds a separate handle with the same content, so one can be altered and compared
    // with another. A caller either hands the handle to a formula reference or disposes of it
    // itself.
    Handle line = language::NewTokenizedLine();
    language::CodeToken tok;
    language::MakeFieldToken(&tok, 1, 2, nullptr, 0);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(language::AppendToken(line, tok), noErr);
    language::MakeOperatorToken(&tok, 3);
    EXPECT_EQ(language::AppendToken(line, tok), noErr);
    language::MakeRealConstantToken(&tok, 2.0);
    EXPECT_EQ(language::AppendToken(line, tok), noErr);
    return line;
  }
};

// A number outside the structure gives empty texts instead of an error. That covers a field past
// the last one, a table that is not open, a subfield past the end of its subtable, and a subfield
// asked of a field without one.
TEST_F(QRDataRefsTest, FieldTextsAndTitles) {
  struct Case {
    SInt16 table, field, subfield;
    const char* text;
    const char* title;
  } cases[] = {
      {1, 2, 0, "[Products]Price", "Price"},
      {1, 4, 1, "[Products]Lines'Qty", "Qty"},
      {1, 4, 2, "[Products]Lines'Photo", "Photo"},
      {1, 9, 0, "", ""},
      {2, 1, 0, "", ""},
      {1, 4, 3, "", ""},
      {1, 2, 1, "", ""},  // Price has no subtable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.table) + "/" + std::to_string(c.field) + "/" +
                 std::to_string(c.subfield));
    CQR_Data_Field_Ref ref(c.table, c.field, c.subfield);
    VStr<255> text;
    ref.GetText(text, 1, false);
    EXPECT_EQ(Text(text), c.text);
    // The title starts as "x" so that a method which merely leaves its argument alone for an
    // unknown field would fail the comparison with "".
    VStr<255> title("x");
    ref.GetDefaultTitle(title);
    EXPECT_EQ(Text(title), c.title);
  }
}

// The titles and alternate texts take the names the host gives for the
// structure as the user sees it; a subfield's name is the structure's.
TEST_F(QRDataRefsTest, AlternateTextsUseTheHostsNames) {
  FakeHost& host = FakeHost::Instance();
  // The handlers answer with a length byte followed by the characters, without a terminating zero:
  // "Produits" goes out as 8 and then its eight letters.
  host.handlers[kHostSelTableName] = [](HostParamBlock* b) {
    const char* name = b->tableNumber == 1 ? "Produits" : "";
    b->text[0] = UInt8(std::strlen(name));
    std::memcpy(b->text + 1, name, b->text[0]);
  };
  host.handlers[kHostSelFieldInfo] = [](HostParamBlock* b) {
    // The name holds a "]" on purpose. Code that looked for the last bracket to split table from
    // field would give the title "net" instead of "Prix]net".
    const char* name = b->fieldNumber == 2 ? "Prix]net" : "Lignes";
    b->text[0] = UInt8(std::strlen(name));
    std::memcpy(b->text + 1, name, b->text[0]);
  };
  struct Case {
    SInt16 field, subfield;
    const char* alternate;
    const char* plain;
    const char* title;
  } cases[] = {
      // The first "]" ends the table's name, whatever the field's holds.
      {2, 0, "[Produits]Prix]net", "[Products]Price", "Prix]net"},
      {4, 1, "[Produits]Lignes'Qty", "[Products]Lines'Qty", "Qty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alternate);
    CQR_Data_Field_Ref ref(1, c.field, c.subfield);
    VStr<255> text;
    ref.GetText(text, 1, true);
    EXPECT_EQ(Text(text), c.alternate);
    // The same reference is asked again with the flag off, while the handlers are still installed.
    // The structure's own names must come back, so the host's names cannot have been stored in
    // place of them.
    ref.GetText(text, 1, false);
    EXPECT_EQ(Text(text), c.plain);
    ref.GetDefaultTitle(text);
    EXPECT_EQ(Text(text), c.title);
  }
}

TEST_F(QRDataRefsTest, ValueTypesAndWhatTheyAllow) {
  // Type 5 is the answer for each address that does not resolve, and such a reference is neither
  // sortable nor text or number. Notes, of type 2, shows that the two questions differ: it counts
  // as text but cannot be sorted.
  struct Case {
    SInt16 table, field, subfield;
    UInt8 type;
    bool sortable, textOrNumber;
  } cases[] = {
      {1, 1, 0, 0, true, true},   {1, 2, 0, 1, true, true},   {1, 3, 0, 2, false, true},
      {1, 4, 0, 7, false, false}, {1, 4, 1, 9, true, true},   {1, 4, 2, 3, false, false},
      {0, 1, 0, 5, false, false}, {2, 1, 0, 5, false, false}, {1, 0, 0, 5, false, false},
      {1, 5, 0, 5, false, false}, {1, 4, 3, 5, false, false}, {1, 2, 1, 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.table) + "/" + std::to_string(c.field) + "/" +
                 std::to_string(c.subfield));
    CQR_Data_Field_Ref ref(c.table, c.field, c.subfield);
    EXPECT_EQ(ref.GetValueType(), c.type);
    EXPECT_EQ(ref.IsSortable(), c.sortable);
    EXPECT_EQ(ref.IsTextOrNumber(), c.textOrNumber);
  }
  // Unknown numbers never fail: no value, and a variable is always
  // "unknown".
  CQR_Data_Field_Ref unknown(3, 1);
  EXPECT_EQ(unknown.Evaluate(), nullptr);
  // A subfield has one value per subrecord, so asking for a single value gives null even though
  // the address is valid. The values are reached through EvaluateSubRecord.
  CQR_Data_Field_Ref subfield(1, 4, 1);
  EXPECT_EQ(subfield.Evaluate(), nullptr);
  EXPECT_TRUE(subfield.IsSubfield());
  EXPECT_EQ(CQR_Data_Var_Ref().GetValueType(), 5);
}

// A field belongs to another table when its number differs from the one asked about. A formula
// answers yes even for table 1, the table its only field comes from, and gives 0 as its own table,
// while a variable is tied to no table. References that are not subfields count one subrecord, yet
// a plain field has no value for subrecord 1.
TEST_F(QRDataRefsTest, WhatEachKindTellsTheComputation) {
  CQR_Data_Field_Ref field(1, 2);
  CQR_Data_Formula_Ref formula(PriceTimesTwo());
  CQR_Data_Var_Ref variable(VStr<63>("vTotal"));
  EXPECT_FALSE(field.UsesOtherTable(1));
  EXPECT_TRUE(field.UsesOtherTable(2));
  EXPECT_TRUE(formula.UsesOtherTable(1));
  EXPECT_FALSE(variable.UsesOtherTable(2));
  EXPECT_EQ(field.GetTableNumber(), 1);
  EXPECT_EQ(formula.GetTableNumber(), 0);
  EXPECT_EQ(field.GetSubRecordCount(), 1);
  EXPECT_EQ(formula.GetSubRecordCount(), 1);
  EXPECT_EQ(field.EvaluateSubRecord(1), nullptr);
  VStr<63> text;
  variable.GetText(text, 1, false);
  EXPECT_EQ(Text(text), "vTotal");
  VStr<63> title("x");
  variable.GetDefaultTitle(title);
  EXPECT_EQ(Text(title), "");
}

// A formula starts with number -1 and an empty name. Setting the number builds the name from "C"
// and the digits, and GetText then returns that name, not the formula's source.
TEST_F(QRDataRefsTest, FormulaNumbersMakeTheirNames) {
  CQR_Data_Formula_Ref formula(PriceTimesTwo());
  EXPECT_EQ(formula.GetFormulaNumber(), -1);
  EXPECT_EQ(formula.valueType, QRValueTypeUnknown);
  VStr<63> text;
  formula.GetText(text, 1, true);
  EXPECT_EQ(Text(text), "");
  formula.SetFormulaNumber(2);
  EXPECT_EQ(formula.GetFormulaNumber(), 2);
  formula.GetText(text, 1, true);
  EXPECT_EQ(Text(text), "C2");
  // The name is emptied first so that the text checked next can only come from the second call.
  // 32767 is the largest number a 16-bit value holds and makes the longest positive name, six
  // characters.
  formula.formulaName.Clear();
  formula.SetFormulaNumber(32767);
  EXPECT_EQ(Text(formula.formulaName), "C32767");
}

// Values come from the host of the calling process: the field of the
// current record, a subfield per subrecord, a variable by name; numbers
// outside the structure never reach the host.
TEST_F(QRDataRefsTest, ValuesComeFromTheHost) {
  FakeHost& host = FakeHost::Instance();
  // Static, so that handlers which capture nothing can still count their calls. It is set to zero
  // separately because a static keeps its value when the test runs again in the same process.
  static int calls = 0;
  calls = 0;
  host.handlers[kHostSelGetFieldValue] = [](HostParamBlock* b) {
    ++calls;
    b->variable.type = kHostTypeReal;
    // The value encodes both numbers received: table 1 and field 2 give 1 * 100 + 2 = 102, so
    // swapped arguments would show up as 201.
    b->variable.real = b->tableNumber * 100 + b->fieldNumber;
  };
  host.handlers[kHostSelCountSubrecords] = [](HostParamBlock* b) {
    ++calls;
    b->longs[0] = b->fieldNumber == 4 ? 3 : 0;
  };
  host.handlers[kHostSelSubrecordFieldValue] = [](HostParamBlock* b) {
    ++calls;
    b->variable.type = kHostTypeLongint;
    // Subfield 1 in subrecord 2 gives 1 * 10 + 2 = 12. The reverse order of the two numbers would
    // give 21.
    b->variable.number = b->longs[0] * 10 + b->longs[1];
  };
  host.handlers[kHostSelGetVariable] = [](HostParamBlock* b) {
    ++calls;
    // The name arrives as a length byte and characters, so the length is compared before the six
    // bytes. For another name the handler reports an error, which Evaluate must turn into null.
    if (b->text[0] != 6 || std::memcmp(b->text + 1, "vTotal", 6) != 0) {
      b->error = -1;
      return;
    }
    b->variable.type = kHostTypeLongint;
    b->variable.number = 77;
  };
  // Evaluate and EvaluateSubRecord return objects the caller owns, hence the smart pointers around
  // the results.
  std::unique_ptr<VValue> price(CQR_Data_Field_Ref(1, 2).Evaluate());
  ASSERT_NE(price, nullptr);
  EXPECT_DOUBLE_EQ(price->GetReal(), 102.0);
  CQR_Data_Field_Ref qty(1, 4, 1);
  EXPECT_EQ(qty.Evaluate(), nullptr);
  EXPECT_EQ(qty.GetSubRecordCount(), 3);
  std::unique_ptr<VValue> second(qty.EvaluateSubRecord(2));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetLong(), 12);
  std::unique_ptr<VValue> total(CQR_Data_Var_Ref(VStr<63>("vTotal")).Evaluate());
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->GetLong(), 77);
  EXPECT_EQ(CQR_Data_Var_Ref(VStr<63>("vOther")).Evaluate(), nullptr);
  // A null result alone would not show whether the host was asked, so the count of calls is
  // compared before and after three addresses outside the structure.
  const int before = calls;
  EXPECT_EQ(CQR_Data_Field_Ref(2, 1).Evaluate(), nullptr);
  EXPECT_EQ(CQR_Data_Field_Ref(1, 4, 3).GetSubRecordCount(), 0);
  EXPECT_EQ(CQR_Data_Field_Ref(1, 4, 3).EvaluateSubRecord(1), nullptr);
  EXPECT_EQ(calls, before);
}

// A field chunk holds table, field and subfield as three 32-bit numbers. They are checked on
// reading, against the open structures, and not on writing.
TEST_F(QRDataRefsTest, FieldChunksReadBackAndRefuseWhatIsOutsideTheStructure) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    const std::vector<UInt8> file = WriteInForm(
        [](forms::CIFF_File& f) { return CQR_Data_Field_Ref(1, 4, 2).WriteToIFF(f); }, swapped);
    CQR_Data_Field_Ref read;
    SInt32 id = 0;
    EXPECT_EQ(ReadFirstChunk(
                  file, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); }, &id),
              0);
    EXPECT_EQ(id, Id("Fild"));
    EXPECT_EQ(read.tableNumber, 1);
    EXPECT_EQ(read.fieldNumber, 4);
    EXPECT_EQ(read.subfieldNumber, 2);
  }
  // The bytes of an unswapped form are big-endian, and a negative field is written with its sign
  // extended to 32 bits: -2 becomes FF FF FF FE. The writer does not refuse it.
  EXPECT_EQ(test::FirstChunkData(WriteInForm(
                [](forms::CIFF_File& f) { return CQR_Data_Field_Ref(1, -2, 3).WriteToIFF(f); })),
            (std::vector<UInt8>{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 3}));
  // The last case guards the width of the check. 0x10001 cut to 16 bits is 1, a valid table, so
  // the reader has to compare the full 32-bit number before it narrows it.
  struct Case {
    SInt32 table, field;
    SInt32 result;
  } cases[] = {
      {1, 0, 0},  // field 0 of a valid table
      {1, 4, 0}, {0, 1, -7}, {2, 1, -7}, {-1, 1, -7}, {1, 5, -7}, {1, -1, -7}, {0x10001, 1, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.table) + "/" + std::to_string(c.field));
    // The chunk is built by hand because a field reference takes 16-bit numbers and could not
    // carry 0x10001. Each step runs only if the one before it returned 0, so the first error is
    // the one reported.
    const std::vector<UInt8> file = WriteInForm([&](forms::CIFF_File& f) {
      SInt32 r = f.PushChunk(Id("Fild"), forms::kIFFPendingSize);
      if (r == 0) r = f.WriteLong(c.table);
      if (r == 0) r = f.WriteLong(c.field);
      if (r == 0) r = f.WriteLong(0);
      if (r == 0) r = f.PopChunk();
      return r;
    });
    CQR_Data_Field_Ref read;
    EXPECT_EQ(ReadFirstChunk(file, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); }),
              c.result);
    // A refused chunk must not leave a half-filled reference: when the table is valid but the
    // field is not, both numbers still read -1.
    EXPECT_EQ(read.tableNumber, c.result == 0 ? SInt16(c.table) : -1);
    EXPECT_EQ(read.fieldNumber, c.result == 0 ? SInt16(c.field) : -1);
  }
}

// A formula chunk holds a 32-bit count, that many bytes of tokens, and then an optional 16-bit
// formula number. The blocks below go from a plain round trip through the other byte order to
// heads and tokens that must be refused.
TEST_F(QRDataRefsTest, FormulaChunks) {
  {
    SCOPED_TRACE("numbered");
    CQR_Data_Formula_Ref formula(PriceTimesTwo());
    formula.SetFormulaNumber(3);
    const std::vector<UInt8> file =
        WriteInForm([&](forms::CIFF_File& f) { return formula.WriteToIFF(f); });
    CQR_Data_Formula_Ref read;
    EXPECT_EQ(ReadFirstChunk(file, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); }), 0);
    ASSERT_NE(read.code, nullptr);
    EXPECT_EQ(GetHandleSize(read.code), GetHandleSize(formula.code));
    // The tokens must come back byte for byte. The sizes are compared first, so the comparison
    // stays inside both handles.
    EXPECT_EQ(std::memcmp(*read.code, *formula.code, size_t(GetHandleSize(formula.code))), 0);
    EXPECT_EQ(read.GetFormulaNumber(), 3);
    EXPECT_EQ(Text(read.formulaName), "C3");
    EXPECT_EQ(read.valueType, QRValueTypeUnknown);
  }
  {
    // Tokens left in our order inside a file of the other byte order do not
    // walk once turned: refused, never run as they stand.
    SCOPED_TRACE("swapped");
    CQR_Data_Formula_Ref formula(PriceTimesTwo());
    const std::vector<UInt8> file =
        WriteInForm([&](forms::CIFF_File& f) { return formula.WriteToIFF(f); }, true);
    CQR_Data_Formula_Ref read;
    EXPECT_EQ(ReadFirstChunk(file, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); }), -7);
    EXPECT_EQ(read.code, nullptr);
  }
  {
    // A formula written on a machine of the other order: its head and its
    // tokens' numbers come back turned round, the code as ours.
    SCOPED_TRACE("foreign");
    // The templates are loaded before the first conversion, as both the conversion here and the
    // reader's own turning round of the tokens depend on them.
    LoadShippedByteSwapTemplates();
    CQR_Data_Formula_Ref ours(PriceTimesTwo());
    CQR_Data_Formula_Ref foreign(PriceTimesTwo());
    foreign.SetFormulaNumber(4);
    const SInt32 size = SInt32(GetHandleSize(foreign.code));
    // The conversion works in place on the handle's bytes. The next assertion makes sure it
    // changed something; otherwise the round trip would prove nothing.
    ASSERT_TRUE(ConvertTokenizedLineToFile(size, *foreign.code));
    ASSERT_NE(std::memcmp(*foreign.code, *ours.code, size_t(size)), 0);
    const std::vector<UInt8> file =
        WriteInForm([&](forms::CIFF_File& f) { return foreign.WriteToIFF(f); }, true);
    CQR_Data_Formula_Ref read;
    EXPECT_EQ(ReadFirstChunk(file, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); }), 0);
    ASSERT_NE(read.code, nullptr);
    ASSERT_EQ(GetHandleSize(read.code), size);
    EXPECT_EQ(std::memcmp(*read.code, *ours.code, size_t(size)), 0);
    EXPECT_EQ(read.GetFormulaNumber(), 4);

    // Cut inside its tokens, the foreign code does not walk: refused.
    Handle cut = NewHandle(20);
    std::memcpy(*cut, *foreign.code, 20);
    CQR_Data_Formula_Ref shortRef(cut);
    const std::vector<UInt8> shortFile =
        WriteInForm([&](forms::CIFF_File& f) { return shortRef.WriteToIFF(f); }, true);
    CQR_Data_Formula_Ref refused;
    EXPECT_EQ(
        ReadFirstChunk(shortFile, [&](forms::CIFF_File& f) { return refused.ReadFromIFF(f); }), -7);
    EXPECT_EQ(refused.code, nullptr);
  }
  // This handle is not given to a formula reference, so it is disposed of here once its bytes are
  // copied. The cases below need plain bytes they can alter and write with a false count.
  Handle code = PriceTimesTwo();
  const std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*code),
                                 reinterpret_cast<UInt8*>(*code) + GetHandleSize(code));
  DisposeHandle(code);
  std::vector<UInt8> badKind = bytes;
  // One altered byte leaves the size and the count right, so only the check of the tokens
  // themselves can refuse this case.
  badKind[16] = 200;
  struct Case {
    // The count is followed by the code and, in most cases, a 2-byte number. A count too large by
    // 2 would still fit in the chunk, so the case uses 3, one byte past the end. The huge count
    // would overflow 32 bits as soon as 16 or more were added to it. A missing number is no error
    // and reads as -1.
    const char* what;
    SInt32 count;
    std::vector<UInt8> code;
    bool number;
    SInt32 result;
    SInt16 formulaNumber;
  } cases[] = {
      {"without a number", SInt32(bytes.size()), bytes, false, 0, -1},
      {"tokens that do not validate", SInt32(bytes.size()), badKind, true, -7, -1},
      {"a count past the chunk", SInt32(bytes.size()) + 3, bytes, true, forms::kIFFDamaged, -1},
      {"a huge count", 0x7FFFFFF0, bytes, true, forms::kIFFDamaged, -1},
      {"a negative count", -4, bytes, true, forms::kIFFDamaged, -1},
      {"no code", 0, {}, true, forms::kIFFDamaged, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<UInt8> file = WriteInForm([&](forms::CIFF_File& f) {
      SInt32 r = f.PushChunk(Id("Frml"), forms::kIFFPendingSize);
      if (r == 0) r = f.WriteLong(c.count);
      if (r == 0 && !c.code.empty()) r = f.WriteBytes(c.code.data(), SInt32(c.code.size()));
      if (r == 0 && c.number) r = f.WriteShort(5);
      if (r == 0) r = f.PopChunk();
      return r;
    });
    // The reference starts out with code and number 1, so the checks also show that old content is
    // dropped: after a refusal the code is null, and the number and name are gone as well.
    CQR_Data_Formula_Ref read(PriceTimesTwo());
    read.SetFormulaNumber(1);
    EXPECT_EQ(ReadFirstChunk(file, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); }),
              c.result);
    EXPECT_EQ(read.code != nullptr, c.result == 0);
    EXPECT_EQ(read.GetFormulaNumber(), c.formulaNumber);
    if (c.formulaNumber == -1) {
      EXPECT_EQ(Text(read.formulaName), "");
    }
  }
}

// The name is kept with its "<>" prefix in both orders, since characters, unlike numbers, have no
// bytes to turn. The chunk's id has four characters, the last one a space.
TEST_F(QRDataRefsTest, VariableChunksReadBackInBothByteOrders) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    const std::vector<UInt8> file = WriteInForm(
        [](forms::CIFF_File& f) { return CQR_Data_Var_Ref(VStr<63>("<>vSum")).WriteToIFF(f); },
        swapped);
    CQR_Data_Var_Ref read;
    SInt32 id = 0;
    EXPECT_EQ(ReadFirstChunk(
                  file, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); }, &id),
              0);
    EXPECT_EQ(id, Id("Var "));
    EXPECT_EQ(Text(read.variableName), "<>vSum");
  }
}

// Damaged copies of each reference chunk: the readers answer or fail
// without reading outside what they were given; a field reference they
// take names the structure, a formula they take validates.
// A formula of the other byte order is turned round before it is checked:
// damaged heads, counts and tokens are refused or turn into code that
// validates, and the walk never reads past the chunk.
TEST_F(QRDataRefsTest, DamagedForeignFormulasAreRefusedOrSound) {
  LoadShippedByteSwapTemplates();
  Handle code = PriceTimesTwo();
  // A subfield ([Products]Lines'Photo) steers the walk by a path count of
  // its own.
  language::CodeToken tok;
  // The path has a single step, subfield 2, which is Photo. The count of 1 that goes with it is
  // the word aimed at below.
  const SInt16 path[] = {2};
  language::MakeFieldToken(&tok, 1, 4, path, 1);
  ASSERT_EQ(language::AppendToken(code, tok), noErr);
  CQR_Data_Formula_Ref foreign(code);
  foreign.SetFormulaNumber(2);
  ASSERT_TRUE(ConvertTokenizedLineToFile(SInt32(GetHandleSize(foreign.code)), *foreign.code));
  const std::vector<UInt8> sound =
      WriteInForm([&](forms::CIFF_File& f) { return foreign.WriteToIFF(f); }, true);
  {
    CQR_Data_Formula_Ref read;
    ASSERT_EQ(ReadFirstChunk(sound, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); }), 0);
    // The line's length word, in the file's order, where the damage below
    // aims at it.
    ASSERT_EQ(sound[26], UInt8(GetHandleSize(read.code) - 20));
    ASSERT_EQ(sound[72], 1) << "the path count";
  }
  // Little-endian words: the sizes, the code's count, the line's length
  // word and the second field's path count.
  platform::damage::InputDamager damager(sound, {{4, 4}, {16, 4}, {20, 4}, {26, 2}, {72, 2}}, 74,
                                         true);
  SInt32 accepted = 0;
  // Each n gives one damaged copy and a text saying what was done to it, which the trace prints so
  // that a failing case can be identified.
  for (UInt32 n = 0; n < 300; ++n) {
    std::string what;
    const std::vector<UInt8> bytes = damager.Make(n, &what);
    SCOPED_TRACE(what);
    CQR_Data_Formula_Ref read;
    const SInt32 result =
        ReadFirstChunk(bytes, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); });
    if (result == 0) {
      ++accepted;
      ASSERT_NE(read.code, nullptr);
      // An accepted formula is validated again from outside, against table 1, so the reader's own
      // answer is not taken as proof.
      EXPECT_EQ(language::ValidateTokenizedCode(OpenTableStructures().Structure(1), read.code), 0);
    } else {
      EXPECT_EQ(read.code, nullptr);
    }
  }
  // Both bounds are needed: a reader that refused each copy, or accepted each one, would pass the
  // checks inside the loop.
  EXPECT_LT(accepted, 300) << "some damage must be refused";
  EXPECT_GT(accepted, 0) << "damage to the constant's bytes, say, still validates";
}

TEST_F(QRDataRefsTest, DamagedReferenceChunksAreRefusedOrSound) {
  CQR_Data_Formula_Ref formula(PriceTimesTwo());
  formula.SetFormulaNumber(4);
  const std::vector<UInt8> fieldSound =
      WriteInForm([](forms::CIFF_File& f) { return CQR_Data_Field_Ref(1, 4, 1).WriteToIFF(f); });
  const std::vector<UInt8> formulaSound =
      WriteInForm([&](forms::CIFF_File& f) { return formula.WriteToIFF(f); });
  const std::vector<UInt8> varSound = WriteInForm(
      [](forms::CIFF_File& f) { return CQR_Data_Var_Ref(VStr<63>("vName")).WriteToIFF(f); });
  // In a field chunk the offsets aim at the form's size, the chunk's size, the table at 20 and the
  // field number at 24. For a formula the word at 20 is the count of code bytes.
  platform::damage::InputDamager fields(fieldSound, {{4, 4}, {16, 4}, {20, 4}, {24, 4}}, 71);
  platform::damage::InputDamager formulas(formulaSound, {{4, 4}, {16, 4}, {20, 4}}, 72);
  platform::damage::InputDamager variables(varSound, {{4, 4}, {16, 4}, {20, 4}}, 73);
  for (UInt32 n = 0; n < 300; ++n) {
    std::string what;
    {
      const std::vector<UInt8> bytes = fields.Make(n, &what);
      SCOPED_TRACE("field: " + what);
      CQR_Data_Field_Ref read;
      if (ReadFirstChunk(bytes, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); }) == 0) {
        // Field 0 is allowed, as it is when an undamaged chunk is read, so an accepted reference
        // lies between 0 and the table's four fields.
        EXPECT_EQ(read.tableNumber, 1);
        EXPECT_GE(read.fieldNumber, 0);
        EXPECT_LE(read.fieldNumber, 4);
      }
    }
    {
      const std::vector<UInt8> bytes = formulas.Make(n, &what);
      SCOPED_TRACE("formula: " + what);
      CQR_Data_Formula_Ref read;
      const SInt32 result =
          ReadFirstChunk(bytes, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); });
      if (result == 0) {
        ASSERT_NE(read.code, nullptr);
        EXPECT_EQ(language::ValidateTokenizedCode(OpenTableStructures().Structure(1), read.code),
                  0);
      } else {
        EXPECT_EQ(read.code, nullptr);
      }
    }
    {
      const std::vector<UInt8> bytes = variables.Make(n, &what);
      SCOPED_TRACE("variable: " + what);
      // The result is ignored on purpose. A variable's name is not checked against the structure,
      // so damaged characters may still read as a name; what must hold is the limit of 63
      // characters.
      CQR_Data_Var_Ref read;
      (void)ReadFirstChunk(bytes, [&](forms::CIFF_File& f) { return read.ReadFromIFF(f); });
      EXPECT_LE(read.variableName.GetLength(), 63);
    }
  }
}

}  // namespace
}  // namespace quickreport
