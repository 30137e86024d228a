/*
 * Checks what each view answers about its own kind and which owned objects the drop-down view
 * deletes, and when. Deletions are observed through probes that append their name to a log shared
 * with the test.
 */
#include "forms/listbox/VGridControlView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(GridControlViewTest, EachViewAnswersForItsOwnKindOnly) {
  struct Case {
    const char* view;
    std::unique_ptr<VGridControlView> object;
    bool checkBox;
    bool dropDown;
  };
  Case cases[] = {
      {"VGridControlView", std::make_unique<VGridControlView>(), false, false},
      {"VGridCheckBoxView", std::make_unique<VGridCheckBoxView>(), true, false},
      {"VGridDropDownView", std::make_unique<VGridDropDownView>(), false, true},
  };
  for (const Case& c : cases) {
    // The calls go through the base pointer, so this exercises the virtual overrides.
    EXPECT_EQ(c.object->IsCheckBoxView(), c.checkBox) << c.view;
    EXPECT_EQ(c.object->IsDropDownView(), c.dropDown) << c.view;
  }
}

// Notes its own deletion in a shared log.
class Probe : public VObject {
 public:
  Probe(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  ~Probe() override { log_->push_back(name_); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

TEST(GridControlViewTest, TheDropDownViewDeletesItsMenuAndListAndOnlyThose) {
  // Declared outside the inner block because the probes still write to it while the view is being
  // destroyed.
  std::vector<std::string> deleted;
  {
    VGridDropDownView view;
    view.AdoptMenu(new Probe(&deleted, "first menu"));
    view.AdoptMenu(new Probe(&deleted, "menu"));
    EXPECT_EQ(deleted, std::vector<std::string>{"first menu"}) << "a replaced menu goes at once";
    auto* list = new Probe(&deleted, "list");
    view.AdoptList(list);
    view.AdoptList(list);
    EXPECT_EQ(deleted.size(), 1u) << "handing over the same list keeps it";
  }
  // The order matters too: the menu goes before the list, and the list appears once although it
  // was adopted twice.
  EXPECT_EQ(deleted, (std::vector<std::string>{"first menu", "menu", "list"}));

  // Without either, the view goes quietly.
  { VGridDropDownView empty; }
}

}  // namespace
