// A test bundle with all 17 entry points under the encoded names whose
// session never initialises: the host's load must leave no bundle behind.
#include "framework/ui/controls/spelling/SpellBundleApi.h"

// The one entry that answers success. It leaves its outputs unwritten, so the caller's variables
// keep what they held before.
Q7_SPELL_ENTRY Spell_Version(uint8_t*, uint16_t*, uint16_t*) { return 0; }
// Fails without writing the session id, so the status is the only sign the host gets that there is
// no session.
Q7_SPELL_ENTRY Spell_Initialize(uint32_t*, uint32_t) { return kSpellStatusFailed; }
// This entry and those below have to exist even though they only fail: with one of them absent the
// host would stop at its missing-entry status and never reach the failing Spell_Initialize.
Q7_SPELL_ENTRY Spell_Character_Definitions(uint32_t, uint8_t*) { return kSpellStatusFailed; }
Q7_SPELL_ENTRY Spell_Get_Supported_Options(uint32_t, uint32_t*, uint32_t*) {
  return kSpellStatusFailed;
}
Q7_SPELL_ENTRY Spell_Get_Options(uint32_t, uint32_t*, uint32_t*) { return kSpellStatusFailed; }
Q7_SPELL_ENTRY Spell_Set_Options(uint32_t, uint32_t, uint32_t) { return kSpellStatusFailed; }
// Leaves the id, kind and buffer untouched, as no dictionary is ever opened.
Q7_SPELL_ENTRY Spell_Open_Main_Dictionary(uint32_t, uint32_t, const SpellFileRef*, uint16_t*,
                                          uint16_t*, uint8_t*, uint32_t) {
  return kSpellStatusFailed;
}
Q7_SPELL_ENTRY Spell_Close_Main_Dictionary(uint32_t, uint16_t) { return kSpellStatusFailed; }
Q7_SPELL_ENTRY Spell_Open_User_Dictionary(uint32_t, uint32_t, const SpellFileRef*, uint16_t,
                                          uint16_t, uint16_t*) {
  return kSpellStatusFailed;
}
Q7_SPELL_ENTRY Spell_Close_User_Dictionary(uint32_t, uint16_t, uint32_t) {
  return kSpellStatusFailed;
}
Q7_SPELL_ENTRY Spell_Add_User_Dictionary(uint32_t, uint16_t, uint8_t*, uint8_t*) {
  return kSpellStatusFailed;
}
Q7_SPELL_ENTRY Spell_Del_User_Dictionary(uint32_t, uint16_t, uint8_t*) {
  return kSpellStatusFailed;
}
Q7_SPELL_ENTRY Spell_Clear_User_Dictionary(uint32_t, uint16_t) { return kSpellStatusFailed; }
Q7_SPELL_ENTRY Spell_Get_Entries_User_Dictionary(uint32_t, uint16_t, uint16_t*) {
  return kSpellStatusFailed;
}
Q7_SPELL_ENTRY Spell_List_User_Dictionary(uint32_t, uint16_t, uint16_t, uint16_t, uint16_t,
                                          uint8_t*) {
  return kSpellStatusFailed;
}
Q7_SPELL_ENTRY Spell_Check(uint32_t, uint16_t, SIS*, SRS*) { return kSpellStatusFailed; }
// Fails too, because no session was ever handed out that could be ended.
Q7_SPELL_ENTRY Spell_Terminate(uint32_t) { return kSpellStatusFailed; }
