#include "support/thread_role.h"

namespace zvc {

namespace {
thread_local bool t_bLibraryWorker = false;
}  // namespace

bool IsLibraryWorkerThread() { return t_bLibraryWorker; }

void MarkLibraryWorkerThread() { t_bLibraryWorker = true; }

}  // namespace zvc
