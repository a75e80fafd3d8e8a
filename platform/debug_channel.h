// Where the library's debugger messages and message boxes go: standard
// error by default, or a sink that tests install. Never blocks on a reader.
#pragma once

namespace zvc::platform {

using DebugSink = void (*)(const char* text, bool messageBox, void* context);

void DebugWrite(const char* text, bool messageBox);
// A message box with its own caption: sinks get "[caption] text" as a
// message box, standard error the same line.
void DebugMessageBox(const char* caption, const char* text);
// Installs a sink (null restores standard error).
void SetDebugSink(DebugSink sink, void* context);

}  // namespace zvc::platform
