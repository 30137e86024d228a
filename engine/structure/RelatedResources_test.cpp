/*
 * Builds a small resource file and checks that a companion is found by its derived type and the id
 * asked for, and that a missing id or a handle of no file gives null with an error set.
 */
#include "engine/structure/RelatedResources.h"

#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"

using namespace pseudorestest;

namespace {

using pseudorestest::Bytes;

class RelatedResourcesTest : public PseudoResTest {};

TEST_F(RelatedResourcesTest, TheFirstTwoCharactersBecomeFi) {
  ASSERT_GT(CreatePseudoResFile("Disk:Related", 'Q706', 'BAS5'), 0);
  AddPseudoResource(NewHandleWith(Bytes("form")), 'FOQ7', 5);
  // Its id differs from the form's 5 because the caller chooses the companion's id.
  AddPseudoResource(NewHandleWith(Bytes("its objects")), 'FiQ7', 9);
  AddPseudoResource(NewHandleWith(Bytes("menu")), 'MENQ', 1);
  AddPseudoResource(NewHandleWith(Bytes("menu objects")), 'FiNQ', 1);
  Handle form = GetPseudoResource('FOQ7', 5, false);
  Handle objects = GetRelatedResource(form, 9);
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(HandleBytes(objects), Bytes("its objects"));
  EXPECT_EQ(GetRelatedResource(form, 10), nullptr);
  EXPECT_EQ(PseudoResError(), -5);
  EXPECT_EQ(HandleBytes(GetRelatedResource(GetPseudoResource('MENQ', 1, false), 1)),
            Bytes("menu objects"));
  // A handle of no file.
  Handle loose = NewHandleWith(Bytes("loose"));
  // Fails at the type lookup, before id 9 is searched for.
  EXPECT_EQ(GetRelatedResource(loose, 9), nullptr);
  EXPECT_NE(PseudoResError(), noErr);
  // No file took this handle over, so the test frees it.
  DisposeHandle(loose);
}

}  // namespace
