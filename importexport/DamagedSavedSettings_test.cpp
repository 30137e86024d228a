// Damaged copies of saved import/export settings (flipped bits, cuts, runs
// of garbage, counts and lengths set to 0, -1 or huge), read as a command
// reads the BLOB a method kept them in. No copy may crash the reader, read
// past its bytes or allocate for more than they hold, and whatever columns
// it reads stay inside the structure: a column names a table and a field
// that exist, or is unbound. The sound copy reads back whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPtrStream.h"
#include "importexport/FrameworkCommandFixture.h"
#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Item.h"
#include "importexport/IE_Settings.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "platform/DamagedInputs.h"
#include "platform/Memory.h"

namespace {

// The smallest column in the saved form: table, field, kind, width, an
// empty display format and the date format.
constexpr size_t kSmallestSavedColumn = 2 + 2 + 1 + 2 + 4 + 2;

void SetName(StringPtr out, const std::string& text) {
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

class DamagedSavedSettingsTest : public ie_test::FrameworkCommandFixture {
 protected:
  void SetUp() override {
    FrameworkCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    table_ = AppendTestTable(recordtest::SixFieldTable(0), "People");
  }

  // Settings of the XML format (so the form holds every block) with field
  // and variable columns.
  std::vector<UInt8> SoundForm() {
    IE_Settings settings(true);
    settings.table = table_;
    settings.format = kIEFormatXML;
    SetName(settings.titleText, "People of the year");
    SetName(settings.newTableName, "Imported");
    SetName(settings.xmlExternalDTD, "people.dtd");
    SetName(settings.xmlInsertStylesheetPath, "people.xsl");
    for (SInt16 field = 1; field <= 6; ++field) {
      auto* column = new IE_CritField(new IE_Item(table_, field), nullptr);
      SetName(column->displayFormat, field == 3 ? "###,##0.00" : "");
      column->dateFormat = field == 4 ? 3 : 0;
      settings.AddExportColumn(column);
    }
    Str255 variable;
    SetName(variable, "vTotal");
    settings.AddExportColumn(new IE_VarField(new IE_Item(variable), nullptr));
    VHandleStream stream(nullptr);
    stream.DoOpenWriting();
    settings.WriteToStream(&stream);
    stream.DoCloseWriting(true);
    Handle h = stream.GetHandle();
    const auto* p = reinterpret_cast<const UInt8*>(*h);
    return std::vector<UInt8>(p, p + GetHandleSize(h));
  }

  SInt16 table_ = 0;
};

TEST_F(DamagedSavedSettingsTest, DamagedSavedFormsStayWithinTheirBytesAndTheStructure) {
  const std::vector<UInt8> sound = SoundForm();
  {
    IE_Settings settings(true);
    VPtrStream stream(sound.data(), SInt32(sound.size()));
    stream.DoOpenReading();
    ASSERT_TRUE(settings.ReadFromStream(&stream));
    int columns = 0;
    for (IE_Field* c = settings.exportColumns; c != nullptr; c = c->next) ++columns;
    ASSERT_EQ(columns, 7) << "the sound form reads back whole";
  }
  const SInt16 tables = OpenTableStructures().Count();
  platform::damage::InputDamager damager(sound, {}, 22);
  for (UInt32 n = 0; n < 3000; ++n) {
    std::string what;
    const std::vector<UInt8> copy = damager.Make(n, &what);
    SCOPED_TRACE("copy " + std::to_string(n) + ": " + what);
    IE_Settings settings(true);
    VPtrStream stream(copy.data(), SInt32(copy.size()));
    stream.DoOpenReading();
    (void)settings.ReadFromStream(&stream);
    ASSERT_TRUE(settings.table >= 0 && settings.table <= tables);
    size_t columns = 0;
    for (IE_Field* c = settings.exportColumns; c != nullptr; c = c->next) {
      ++columns;
      SInt16 table = -1, field = -1;
      Str255 name = {0};
      c->GetItem(&table, &field, name);
      if (table == 0) continue;
      ASSERT_LE(table, tables);
      const TableStructure* structure = OpenTableStructures().Structure(table);
      ASSERT_NE(structure, nullptr);
      ASSERT_TRUE(field >= 1 && field <= structure->FieldCount()) << "field " << field;
    }
    ASSERT_LE(columns, copy.size() / kSmallestSavedColumn);
  }
}

}  // namespace
