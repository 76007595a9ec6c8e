#pragma once
// Ending the process at once, and a thread that stays put until it ends.
namespace os {

// Ends the process with `code` at once: no exit handlers or static destructors run, and output
// still buffered in the process is lost (the caller flushes first).
[[noreturn]] void exitProcess(int code);
// Blocks the calling thread until a signal arrives.
void waitForSignal();

}  // namespace os
