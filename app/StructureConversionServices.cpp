/*
 * Stores functions in the engine's shared hook tables and registers one setting; nothing is
 * converted here, so the hooks take effect only for openings that come after the call.
 */
#include "app/StructureConversionServices.h"

#include "engine/structure/ConversionCheck.h"
#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/StructureConversion.h"
#include "language/core/OlderMethods.h"
#include "shell/ServerSettings.h"

namespace app {

void InstallStructureConversionServices() {
  CurrentOpeningStepHooks().convertStructure = ConvertOlderKindStructure;
  // A reference, not a copy: the two assignments below must reach the shared hooks.
  ConversionLanguageHooks& language = CurrentConversionLanguageHooks();
  language.olderMethodIsSound = language::OlderMethodIsSound;
  language.convertOlderMethod = language::ConvertOlderMethod;
  // Registers the key and its help text without reading the value, so the hooks above are set
  // whatever the setting says.
  shell::RegisterServerSettingKey(
      kConvertStructureSetting,
      "yes: a structure of the previous generation is converted in place to the current "
      "format when it is opened, also when its verification found problems (default no: "
      "it is not opened)");
}

}  // namespace app
