/*
 * Builds the vendor request table once, on first call, from each family's own registrations.
 */
#include "request_table.h"

namespace zvcsim {

const RequestTable& Requests() {
  static const RequestTable table = [] {
    RequestTable t{};
    AddDeviceRequests(t);
    AddRegisterRequests(t);
    AddEepromRequests(t);
    return t;
  }();
  return table;
}

}  // namespace zvcsim
