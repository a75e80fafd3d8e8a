// Extended attributes of files: what a replacement must take over from the
// file it replaces. A file's access control list is one of them
// ("system.posix_acl_access"), as are the user's own ("user.*") and the
// system's labels ("security.*").
#pragma once

#include <string>

namespace zvc::platform {

// Gives the file open as `to` every extended attribute of the file open as
// `from` (an O_PATH descriptor will do), with the same values, and drops
// the ones it has that `from` lacks (an access list inherited from its
// folder), except the system's labels, which are the system's to give.
// Where the file system keeps no attributes there is nothing to copy. False
// when one cannot be read, set or dropped; *problem then names it and why.
bool CopyExtendedAttributes(int from, int to, std::string* problem);

}  // namespace zvc::platform
