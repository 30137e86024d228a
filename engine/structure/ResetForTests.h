// Puts the structure library's hooks back to how a fresh program finds them:
// the menu bar loader's, the neighbouring services' and the data file
// opening's. Open structure files and loaded tables stay as they are; their
// fixtures close them. Tests call it between cases instead of resetting
// members one by one; the program itself never does.
#pragma once

namespace engine_structure {

void ResetForTests();

}  // namespace engine_structure
