// Where the library's debugger messages and message boxes go: standard
// error by default, or a sink that tests install. Never blocks on a reader.
#pragma once

namespace zvc::platform {

using DebugSink = void (*)(const char* text, bool messageBox, void* context);

void DebugWrite(const char* text, bool messageBox);
// Installs a sink (null restores standard error).
void SetDebugSink(DebugSink sink, void* context);

}  // namespace zvc::platform
