#pragma once
// The calling thread's message queue: posting, the quit request, retrieval and dispatch, input
// from display backends, and descriptors that wake the loop.
//
// A thread receives, in this order: messages sent from other threads (served inside retrieval,
// never returned), posted messages (first in, first out), the quit request (only when nothing is
// posted), input, paint requests (a window with a non-empty update region), and timer expirations
// (several expirations of one timer give one message). A thread waits in poll() on an eventfd that
// posts write, a timerfd armed for its next timer, and its registered descriptors; when the current
// os::Clock is virtual it waits on the clock instead, its timers follow virtual time, and
// descriptors wake it through a watcher thread that takes no part in the clock.
#include <cstdint>
#include <functional>

#include "os/msg/Message.h"

namespace os::msg {

// Queues a message for the window's thread; any thread may post. A null window posts to the
// calling thread's own queue. False with lastError() invalidWindowHandle for a window that does
// not exist.
bool postMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

// Requests the end of the calling thread's loop: getMessage answers 0 with wm::quit and
// wParam = exitCode once nothing posted remains.
void postQuitMessage(int exitCode);

// Waits for the next message: 1 for a message, 0 for the quit request, -1 once the queue has
// failed (failMessageQueue; lastError() says why), without waiting and before anything queued.
int getMessage(Message& out);
// The next message without waiting; false when there is none. `remove` false leaves it queued
// (timers and the quit request stay pending too).
bool peekMessage(Message& out, bool remove);

// Hands the message to its window's procedure, or to the timer procedure that a timer message
// names (only when that timer of this thread still exists with that procedure). Messages of other
// threads' windows and thread messages (null window) answer 0 without a call.
LResult dispatchMessage(const Message& message);

// The key state (ks:: bits) of the input message the calling thread dispatches or last dispatched,
// 0 before the first: what a key-state query answers for the message being handled.
std::uint32_t dispatchedKeyState();

// Ends the calling thread's message retrieval for good: a display backend calls it when its
// connection is lost (`error` is the reason it gives). A wait in getMessage returns at once; every
// later getMessage answers -1. peekMessage is not affected.
void failMessageQueue(std::uint32_t error);

// Queues an input message (pointer, keys, focus, size, expose) for its window's thread; display
// backends call it. The message's point also becomes the pointer position that later posted
// messages carry.
bool postInputMessage(const Message& input);

// Calls `callback` with the returned events on the calling thread, from inside getMessage or
// peekMessage, whenever `fd` is ready for `events` (poll() bits). Answers an id, never 0 (0 with
// lastError() invalidParameter for a negative fd or no callback). Unregister before closing fd.
using DescriptorCallback = std::function<void(short revents)>;
int registerDescriptor(int fd, short events, DescriptorCallback callback);
bool unregisterDescriptor(int id);

}  // namespace os::msg
