// Which threads are the library's own workers (a preview or acquisition
// thread): calls that would wait for such a thread to end must not run on it.
#pragma once

namespace zvc {

// True on a thread the library started for itself.
bool IsLibraryWorkerThread();

// Marks the calling thread as a library worker for its life.
void MarkLibraryWorkerThread();

}  // namespace zvc
