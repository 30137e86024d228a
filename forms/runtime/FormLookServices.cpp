/*
 * Holds the one table through which forms reach the look handlers.
 */
#include "forms/runtime/FormLookServices.h"

namespace forms {

FormLookServicesTable& FormLookServices() {
  // Constructed on first use, so callers need no start-up order.
  static FormLookServicesTable services;
  return services;
}

}  // namespace forms
