#pragma once
// Thread message queues: any thread posts (message, wParam, lParam) to a thread by its id; the
// thread removes its messages in the order they were posted. A thread has a queue from its first
// PeekThreadMessage (or wait on messages) until it ends; posting to a thread without one fails
// with ERROR_INVALID_THREAD_ID, so a creator waits for the thread to signal that its queue exists.
#include "WinTypes.h"

// The one standard message a thread queue knows; the window layer's message numbers (WinUi.h)
// leave it to this header.
constexpr UINT WM_QUIT = 0x0012;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;

namespace kiv {

struct ThreadMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Any thread. Answers false with *error = ERROR_INVALID_THREAD_ID when the thread has no queue
// (not yet created, or the thread has ended). A message still queued when its thread ends is
// dropped unread, so whatever its lParam owns is the poster's loss, as with any lost post.
bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam, DWORD* error = nullptr);

// The calling thread's queue (created on first call): copies the oldest message into out and
// removes it when remove is set; false when the queue is empty.
bool PeekThreadMessage(ThreadMessage& out, bool remove);

// The descriptor that polls readable while the calling thread's queue is not empty.
int CurrentQueuePollFd();

}  // namespace kiv
