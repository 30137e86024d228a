/*
 * Holds the one service table, its members null until filled in.
 */
#include "language/commands/WebCommandServices.h"

namespace language::commands {

WebCommandServices& WebServices() {
  static WebCommandServices services;
  return services;
}

}  // namespace language::commands
