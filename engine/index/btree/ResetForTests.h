// Puts the index layer back to how a fresh program finds it: no open trees,
// no current index, search state, overlay or kept index changes of any
// process, and no transaction test installed. Tests call it between cases
// instead of forgetting each part one by one; the program itself never does.
#pragma once

namespace engine_btree {

void ResetForTests();

// The parts of it owned by IndexAccess.cpp and IndexChangeUndo.cpp.
void ResetIndexAccessForTests();
void ResetIndexChangeUndoForTests();

}  // namespace engine_btree
