#pragma once

#include "platform/MacTypes.h"

[[nodiscard]] bool ConfirmConversion();
[[nodiscard]] bool
OlderUsersAndGroupsAreSound();  // users check without report (step 2 of ConvertStructure)
struct ConversionLanguageHooks {
  bool (*olderMethodIsSound)(Handle ccq7) = nullptr;  // older lines walk inside the bytes
  OSErr (*convertOlderMethod)(SInt16 id) = nullptr;   // step 12 for one 'CCQ7'
};
ConversionLanguageHooks& CurrentConversionLanguageHooks();
