// The table contexts as the server connects them: their alerts are the
// shell's, answered by the Responder.
#include "app/TableContextServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/data/records/TableState.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/VDBTableContext.h"
#include "framework/core/FrameworkTestFixture.h"
#include "platform/Endian.h"
#include "platform/ProcessGlobals.h"
#include "platform/ResponderTestSupport.h"
#include "shell/TaskUser.h"
#include "shell/ui/Alerts.h"

namespace {

// The table's add group is set to 5 while the process has only group 0, so AddRow is refused and
// its message travels through the connected showAlert hook to the scripted Responder.
TEST(TableContextServicesTest, AddingWithoutTheCreationGroupAsksTheResponder) {
  app::ConnectTableContextServices();
  FakeResourceStore strings;
  // The refusal's text is the fifth string of the list; the four before it only hold its position.
  strings.SetStringList(kTableContextAddAlertList,
                        {"", "", "", "", "You may not add records to this table."});
  MemoryPseudoResVolume volume;
  SetPseudoResVolume(&volume);
  InitPseudoResources();
  ASSERT_GT(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
  // Cleared memory leaves every group that is not written below at 0.
  Handle tableList = NewHandleClear(kStructurePrefsHeaderSize + kTableListEntrySize * 4);
  AddPseudoResource(tableList, 'PRQ7', 0);
  auto structure = std::make_unique<TableStructure>();
  structure->AddField("Name", kFieldAlpha);
  // The number returned here selects the table's entry below; groups are two bytes each, so the
  // third starts 4 bytes after the load group.
  const SInt16 table = OpenTableStructures().Append(std::move(structure), "People");
  // The add group is the third of the table's four access groups.
  platform::WriteBE16(
      reinterpret_cast<UInt8*>(*tableList) + TableListEntryOffset(table) + kTleLoadGroup + 4, 5);
  // A client's process without a user token belongs to no group but 0.
  shell::taskuser process;
  process.mayInteract = 0;
  process.clientNumber = 1;
  platform::gProcessGlobals.processContext = &process;

  VDBTableContext* context = NewTableContext(OpenTableStructures().Structure(table));
  ASSERT_NE(context, nullptr);
  {
    // The script lives only for this block, around the one call that may ask a question.
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kAlert, "You may not add records",
                  platform::ItemAnswer(shell::kAlertOKItem));
    EXPECT_FALSE(context->AddRow());
  }
  // The refusal must also leave the table without a current record, not on a half-made one.
  EXPECT_EQ(GetTableState(table)->currentRecord, kNoCurrentRecord);
  context->Release();

  // The process is a local of this test, so the global pointer to it must be cleared before it
  // goes out of scope.
  platform::gProcessGlobals.processContext = nullptr;
  // An empty table drops the hook, so later tests do not inherit the shell's alerts.
  TableContextServices() = TableContextServicesTable{};
  OpenTableStructures().Clear();
  while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
  // The volume is a local as well; it is unset only after the loop above has deleted the open
  // files.
  SetPseudoResVolume(nullptr);
  engine_structure::ResetForTests();
}

}  // namespace
