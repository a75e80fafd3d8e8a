// The return-code table and its texts.
#pragma once

namespace zvc {

// The text of a return code, or null when the table does not hold it.
const char* ReturnCodeText(int code);

}  // namespace zvc
