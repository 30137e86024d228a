// Temporary stand-in until the verification lands; removed at the merge.
#include "engine/structure/ConversionCheck.h"

bool ConfirmConversion() { return true; }
bool OlderUsersAndGroupsAreSound() { return true; }
ConversionLanguageHooks& CurrentConversionLanguageHooks() {
  static ConversionLanguageHooks hooks;
  return hooks;
}
