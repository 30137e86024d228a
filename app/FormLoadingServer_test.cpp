// Forms checked by the language as the running server loads them: a sample
// structure built by the real q7sample, given a form list and compact forms
// here, served by the real q7server; a method run with the real q7cli checks
// each form with CHECK FORM and leaves OK in variables read with getvar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructure.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"

namespace {

namespace ft = forms::test;

constexpr SInt16 kFormList = 900;

void Add(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
  if (Handle old = Get1PseudoResource(type, id)) RemovePseudoResource(old);
  Handle h = NewHandle(Size(bytes.size()));
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  AddPseudoResource(h, type, id);
  ASSERT_EQ(PseudoResError(), noErr);
}

class FormLoadingServerTest : public apptest::MethodsServerFixture {
 protected:
  // The sample with the methods of app/form-loading-methods, and
  // [Customers] given the forms: name and stored bytes (ids from 5001).
  void ServeWithForms(const std::vector<std::pair<std::string, ft::Bytes>>& forms) {
    ASSERT_TRUE(apptest::GenerateFromTestMethods("form-loading-methods", "q7forms.", &dir_));
    InitPseudoResources();
    const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(dir_ + "/Sample.Q7B"), false);
    ASSERT_GT(ref, 0);
    // [Customers] is table 1: its structure names the form list.
    Handle tables = Get1PseudoResource('PRQ7', 0);
    ASSERT_NE(tables, nullptr);
    const SInt16 structureId =
        SInt16(platform::ReadBE16(reinterpret_cast<UInt8*>(*tables) + 64 + 14));
    Handle customers = Get1PseudoResource('FIQ7', structureId);
    ASSERT_NE(customers, nullptr);
    platform::WriteBE16(reinterpret_cast<UInt8*>(*customers) + 4, UInt16(kFormList));
    ChangedPseudoResource(customers);
    std::vector<UInt8> list(size_t(kFormListHeadSize + kFormListEntrySize * forms.size()), 0);
    platform::WriteBE16(list.data(), UInt16(forms.size()));
    for (size_t i = 0; i < forms.size(); ++i) {
      UInt8* entry = list.data() + kFormListHeadSize + i * kFormListEntrySize;
      const std::string& name = forms[i].first;
      entry[0] = UInt8(name.size());
      std::memcpy(entry + 1, name.data(), name.size());
      platform::WriteBE16(entry + kFormListEntryId, UInt16(5001 + i));
      Add('FOQ7', SInt16(5001 + i), forms[i].second.b);
    }
    Add('TFQ7', kFormList, list);
    ClosePseudoResFile(ref, true);
    ServeFolder();
  }
};

// A sound form of three pages passes; a form whose stored bytes end inside
// an item is -9750, the reader's log line naming its id, and OK 0.
TEST_F(FormLoadingServerTest, CheckFormLoadsTheFormAndRefusesADamagedOne) {
  const ft::Bytes threePages = ft::FormHead(3)
                                   .Append(ft::FieldItem(0, "###", false, nullptr))
                                   .Append(ft::TextItem(5, "Name"))
                                   .Step(0)
                                   .Append(ft::ShapeItem(2, 0, 0, 10, 10))
                                   .Step(0)
                                   .Append(ft::VariableItem("vTotal", 1, 12, 0, ""))
                                   .Step(0);
  ft::Bytes damaged = threePages;
  damaged.b.resize(damaged.b.size() - 20);
  ServeWithForms({{"Main", threePages}, {"Sample", ft::SampleForm()}, {"Damaged", damaged}});
  const apptest::CliOutcome run = Cli({"run", "CheckForms"});
  EXPECT_NE(run.out.find("ended: yes"), std::string::npos) << run.out << run.err << Log();
  EXPECT_EQ(Value("<>vMain"), "1\n");
  EXPECT_EQ(Value("<>vSample"), "1\n");
  EXPECT_EQ(Value("<>vDamaged"), "0\n");
  EXPECT_EQ(Value("<>vErrors"), "-9750;\n");
  EXPECT_TRUE(harness_->server().WaitFor("form 5003: damaged compact form (error 9001)")) << Log();
  EXPECT_TRUE(harness_->server().WaitFor("-9750")) << Log();
  EXPECT_EQ(Log().find("form 5001"), std::string::npos) << "a sound form was refused";
}

}  // namespace
