// A save that failed, in the library's log: why (what
// platform::FileSave::Problem() says: other names, an owner or attribute
// the replacement cannot keep, a folder that takes no new file, a full
// disk). The export's own lines say which call it was; like them, this line
// leaves the file's name out of the log.
#pragma once

#include <string>

namespace zvc {

void LogSaveFailure(const std::string& problem);

}  // namespace zvc
