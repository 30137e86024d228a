/*
 * Checks how switching text input on and off treats the framework's own document and a second one
 * made active elsewhere. Each row sets a starting state, makes one call and reads back which
 * document is active, first for activation and then, from the same start again, for deactivation.
 */
#include <gtest/gtest.h>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VSystem.h"
#include "framework/system/VTSMTEDoc.h"

namespace {

class VSystemTextInputTest : public FrameworkTest {};

TEST_F(VSystemTextInputTest, ActivationLeavesAnotherActiveDocumentAlone) {
  struct Case {
    const char* what;
    int active;  // 0 none, 1 the framework's, 2 another document
    bool force;
    int afterActivate, afterDeactivate;
  } cases[] = {
      {"nothing active", 0, false, 1, 0},
      {"nothing active, forced", 0, true, 1, 0},
      {"the framework's already", 1, false, 1, 1},  // unforced: it stays active
      {"the framework's, forced", 1, true, 1, 0},
      {"another document", 2, false, 2, 2},
      // Deactivating touches only the framework's own document.
      {"another document, forced", 2, true, 1, 2},
  };
  for (const Case& c : cases) {
    // A new VSystem per row, so no document carries over.
    VSystem sys;
    VTSMTEDoc other(false);
    VTSMTEDoc* mine = sys.GetTextInputDocument();
    // Clears both documents before activating one, so the result of the previous call cannot leak
    // into the next check.
    const auto set = [&](int which) {
      mine->Deactivate();
      other.Deactivate();
      if (which == 1) mine->Activate();
      if (which == 2) other.Activate();
    };
    const auto state = [&] { return mine->IsActive() ? 1 : other.IsActive() ? 2 : 0; };
    set(c.active);
    sys.ActivateTextInput(c.force);
    EXPECT_EQ(state(), c.afterActivate) << c.what;
    set(c.active);
    sys.DeactivateTextInput(c.force);
    EXPECT_EQ(state(), c.afterDeactivate) << c.what;
  }
  // A document that goes away is no longer the active one.
  {
    VTSMTEDoc temporary(false);
    temporary.Activate();
  }
  // The document was destroyed while active, without a Deactivate call.
  EXPECT_FALSE(VTSMTEDoc::IsAnyDocumentActive());
}

}  // namespace
