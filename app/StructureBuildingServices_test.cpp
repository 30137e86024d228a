// Building a structure through the host selectors a plug-in calls: the
// block's fields carry the file, the names and the numbers in and the new
// numbers and errors out; names are measured with the bundled faces.
#include "app/StructureBuildingServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/DatabaseCreationTestSupport.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/StructureBuilding.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"

namespace {

class StructureSelectorsTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    creationtest::ConnectCreationShellServices();
    app::InstallStructureBuildingServices();
    // Alone on the main fiber: the arrangement's yields would run the main
    // loop's passes for nothing.
    savedNoSliceYield_ = shell::Scheduler().noSliceYield;
    shell::Scheduler().noSliceYield = 1;
    file_ = CreatePseudoResFile("Disk:Plugged.Q7B", 'Q706', 'BAS5');
    ASSERT_GT(file_, 0);
  }
  void TearDown() override {
    app::RemoveStructureBuildingServices();
    shell::Scheduler().noSliceYield = savedNoSliceYield_;
    shell::CurrentShellServices() = shell::ShellServices{};
    PseudoResTest::TearDown();
  }
  static HostParamBlock Block(SInt16 file, const std::string& name = "") {
    HostParamBlock block;
    block.tableNumber = file;
    block.text[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), block.text + 1);
    return block;
  }
  std::vector<UInt8> Structure(SInt16 id) {
    UsePseudoResFile(file_);
    return pseudorestest::HandleBytes(Get1PseudoResource('FIQ7', id));
  }
  SInt16 StructureIdOf(SInt16 t) {
    UsePseudoResFile(file_);
    const auto prefs = pseudorestest::HandleBytes(Get1PseudoResource('PRQ7', 0));
    return SInt16(platform::ReadBE16(&prefs[TableListEntryOffset(t)]));
  }
  static SInt16 Word(const std::vector<UInt8>& b, size_t at) {
    return SInt16(platform::ReadBE16(&b[at]));
  }

  SInt16 file_ = 0;
  UInt8 savedNoSliceYield_ = 0;
};

// The whole round: an empty structure, two tables, their fields, a relation
// and the arrangement, each through its selector and block fields.
TEST_F(StructureSelectorsTest, APlugInBuildsRelatesAndArrangesTables) {
  HostParamBlock block = Block(file_);
  plugins::HostEntryPoint(346, &block);
  ASSERT_EQ(block.answer, 1);

  SInt16 tables[2] = {};
  const char* names[2] = {"Customers", "Invoices"};
  for (int i = 0; i < 2; ++i) {
    block = Block(file_, names[i]);
    block.byte9 = 1;                // visible
    block.longs[0] = 10 + 300 * i;  // left
    block.longs[1] = 40;            // top
    plugins::HostEntryPoint(349, &block);
    ASSERT_EQ(block.error, noErr);
    tables[i] = block.tableNumber;
  }
  EXPECT_EQ(tables[0], 1);
  EXPECT_EQ(tables[1], 2);
  // The box is as wide as the name in the structure font, plain, plus 35.
  const std::vector<UInt8> customers = Structure(StructureIdOf(1));
  const SInt32 width =
      platform::TextWidthFor(StructureMetrics().font, StructureMetrics().size, Style(normal),
                             reinterpret_cast<const UInt8*>("Customers"), 9);
  EXPECT_GT(width, 0);
  EXPECT_EQ(Word(customers, kTsBox + 6) - Word(customers, kTsBox + 2), width + 35);

  for (int i = 0; i < 2; ++i) {
    block = Block(file_, i == 0 ? "ID" : "Customer");
    block.fieldNumber = 0;
    block.longs[0] = tables[i];
    block.longs[1] = kFieldLongint;
    block.longs[2] = 0;
    block.longs[3] = i == 0 ? 0x8000 : 0;
    plugins::HostEntryPoint(350, &block);
    ASSERT_EQ(block.error, noErr);
    EXPECT_EQ(block.fieldNumber, 1);
  }
  block = Block(file_);
  block.longs[0] = tables[1];
  block.longs[1] = 1;
  block.longs[2] = tables[0];
  block.longs[3] = 1;
  plugins::HostEntryPoint(351, &block);
  ASSERT_EQ(block.error, noErr);
  const std::vector<UInt8> invoices = Structure(StructureIdOf(2));
  FieldDescriptor customer(const_cast<UInt8*>(&invoices[kTableStructureHeaderSize]));
  EXPECT_EQ(customer.RelatedTable(), tables[0]);
  EXPECT_EQ(customer.Flags(), kFieldIndexed | kFieldIndexMissing);

  block = Block(file_);
  plugins::HostEntryPoint(352, &block);
  ASSERT_EQ(block.error, noErr);
  for (const SInt16 t : {1, 2}) EXPECT_EQ(Word(Structure(StructureIdOf(t)), kTsBox), 50) << t;
}

// The refusals come back in the error word: a type the structure check
// refuses, a subtable field that is none, a relation from field 0, a table
// definition that is missing; subtable mode answers the new structure's id.
TEST_F(StructureSelectorsTest, RefusalsComeBackInTheErrorWord) {
  HostParamBlock block = Block(file_);
  plugins::HostEntryPoint(346, &block);
  ASSERT_EQ(block.answer, 1);
  block = Block(file_, "Orders");
  plugins::HostEntryPoint(349, &block);
  ASSERT_EQ(block.error, noErr);
  block = Block(file_, "Lines");
  block.byte8 = 1;  // the structure alone: its id comes back, no name is added
  plugins::HostEntryPoint(349, &block);
  ASSERT_EQ(block.error, noErr);
  EXPECT_EQ(Word(Structure(block.tableNumber), kTsTableNumber), 1) << "a subtable's structure";

  block = Block(file_, "Amount");
  block.longs[0] = 1;
  block.longs[1] = kFieldLongint;
  plugins::HostEntryPoint(350, &block);
  ASSERT_EQ(block.error, noErr);
  block = Block(file_, "Memo");
  block.longs[0] = 1;
  block.longs[1] = kFieldText;
  plugins::HostEntryPoint(350, &block);
  ASSERT_EQ(block.error, noErr);
  // 350: the field's type into table 1 (or its subtable field); 351: field
  // `field` of `table` related to field 1 of table 1.
  struct Case {
    const char* what;
    SInt32 selector;
    SInt16 table;
    SInt16 field;
    SInt32 type;
    SInt16 error;
  } cases[] = {
      {"unknown type", 350, 1, 0, 99, kErrFieldRefusedByStructure},
      {"a longint as the subtable field", 350, 1, 1, kFieldAlpha, kErrNotASubtableField},
      {"a field into table 9", 350, 9, 0, kFieldAlpha, kErrNoSuchStructureTable},
      {"relation from field 0", 351, 1, 0, 0, kErrFieldRefusedByStructure},
      {"relation from a text field", 351, 1, 2, 0, kErrFieldRefusedByStructure},
      {"relation from table 9", 351, 9, 1, 0, kErrNoSuchStructureTable},
  };
  for (const Case& c : cases) {
    block = Block(file_, "X");
    block.longs[0] = c.table;
    if (c.selector == 350) {
      block.fieldNumber = c.field;
      block.longs[1] = c.type;
    } else {
      block.longs[1] = c.field;
      block.longs[2] = 1;
      block.longs[3] = 1;
    }
    plugins::HostEntryPoint(c.selector, &block);
    EXPECT_EQ(block.error, c.error) << c.what;
  }

  // A table takes fields up to 101.
  for (SInt16 n = 3; n <= 101; ++n) {
    block = Block(file_, ("F" + std::to_string(n)).c_str());
    block.longs[0] = 1;
    block.longs[1] = kFieldLongint;
    plugins::HostEntryPoint(350, &block);
    ASSERT_EQ(block.error, noErr) << n;
    ASSERT_EQ(block.fieldNumber, n);
  }
  block = Block(file_, "F102");
  block.longs[0] = 1;
  block.longs[1] = kFieldLongint;
  plugins::HostEntryPoint(350, &block);
  EXPECT_EQ(block.error, kErrFieldRefusedByStructure);

  // 167 with no definition, and with no database open: refused, and the
  // error is left for the caller as well.
  block = Block(0);
  plugins::HostEntryPoint(167, &block);
  EXPECT_EQ(block.error, kErrFieldRefusedByStructure);
  // A count of descriptions the handle cannot hold: refused before reading.
  for (const size_t size : {size_t(0), size_t(29), size_t(30 + 66 * 2 - 1)}) {
    std::vector<UInt8> shortDefinition(size, 0);
    if (size >= 2) shortDefinition[1] = 2;
    Handle h = pseudorestest::NewHandleWith(shortDefinition);
    block.handleOrPtr = h;
    plugins::HostEntryPoint(167, &block);
    EXPECT_EQ(block.error, paramErr) << size;
    DisposeHandle(h);
  }
  std::vector<UInt8> definition(30, 0);
  Handle h = pseudorestest::NewHandleWith(definition);
  block.handleOrPtr = h;
  LastFileError() = noErr;
  plugins::HostEntryPoint(167, &block);
  EXPECT_EQ(block.error, kPseudoResNoFileErr);
  EXPECT_EQ(LastFileError(), kPseudoResNoFileErr);
  DisposeHandle(h);
}

}  // namespace
