/*
 * Marks library worker threads with a per-thread word that starts at zero, is set to one and is
 * never cleared.
 */
#include "support/thread_role.h"

#include "platform/thread_word.h"

namespace zvc {

namespace {
platform::ThreadWord g_libraryWorker{platform::ThreadWordId::kLibraryThread};
}  // namespace

bool IsLibraryWorkerThread() { return g_libraryWorker.Get() != 0; }

void MarkLibraryWorkerThread() { g_libraryWorker.Set(1); }

}  // namespace zvc
