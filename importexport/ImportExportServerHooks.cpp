/*
 * Hands out a reference, so a member installed once serves every later caller.
 */
#include "importexport/ImportExportServerHooks.h"

ImportExportServerHooks& ImportExportServer() {
  static ImportExportServerHooks hooks;
  return hooks;
}
