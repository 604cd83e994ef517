/*
 * Lets any thread post messages to another by thread id. A process-wide registry maps each id to a
 * queue, and the queue pairs its messages with an eventfd so that poll() can wait for them. The
 * receiving thread's first peek or request for its descriptor creates and registers its queue; the
 * end of that thread unregisters it. The registry and each queue have a mutex of their own, and
 * the two are not held together.
 */
#include "ThreadMessageQueue.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>

#include "Thread.h"

namespace kiv {

namespace {

// Owns its descriptor, hence no copying: a second owner would close it twice.
class Queue {
public:
    Queue() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Queue() { close(m_fd); }
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    int PollFd() const { return m_fd; }

    void Push(const ThreadMessage& message)
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
        // Only the step from empty to one message writes. After three posts the counter is still
        // 1, so a single read later brings it back to 0.
        if (m_messages.size() == 1) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);
        }
    }

    bool Peek(ThreadMessage& out, bool remove)
    {
        std::lock_guard lock(m_mutex);
        if (m_messages.empty())
            return false;
        out = m_messages.front();
        if (remove) {
            m_messages.pop_front();
            // The last message is gone, so the read resets the counter and the descriptor stops
            // polling readable. A peek that does not remove leaves both as they are.
            if (m_messages.empty()) {
                std::uint64_t value;
                [[maybe_unused]] const ssize_t n = read(m_fd, &value, sizeof value);
            }
        }
        return true;
    }

private:
    // The eventfd counter is non-zero exactly while m_messages is not empty; both change together
    // under m_mutex.
    std::mutex m_mutex;
    std::deque<ThreadMessage> m_messages;
    int m_fd;
};

class Registry {
public:
    static Registry& Instance()
    {
        static Registry registry;
        return registry;
    }

    void Add(DWORD threadId, std::shared_ptr<Queue> queue)
    {
        std::lock_guard lock(m_mutex);
        m_queues[threadId] = std::move(queue);
    }

    void Remove(DWORD threadId)
    {
        std::lock_guard lock(m_mutex);
        m_queues.erase(threadId);
    }

    // Hands out a shared_ptr copy, so the caller can use the queue after the registry's lock is
    // released.
    std::shared_ptr<Queue> Find(DWORD threadId)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_queues.find(threadId);
        return it == m_queues.end() ? nullptr : it->second;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<DWORD, std::shared_ptr<Queue>> m_queues;
};

// Unregisters the thread's queue when the thread ends; a poster that found it just before keeps
// it alive through its shared_ptr until its push is done.
class QueueHolder {
public:
    QueueHolder() : m_queue(std::make_shared<Queue>()), m_threadId(CurrentThreadId())
    {
        Registry::Instance().Add(m_threadId, m_queue);
    }
    ~QueueHolder() { Registry::Instance().Remove(m_threadId); }

    Queue& Get() { return *m_queue; }

private:
    std::shared_ptr<Queue> m_queue;
    DWORD m_threadId;
};

// The holder is built on a thread's first call here, which is the moment posts to that thread
// begin to succeed.
Queue& CurrentQueue()
{
    thread_local QueueHolder holder;
    return holder.Get();
}

}  // namespace

bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam, DWORD* error)
{
    const std::shared_ptr<Queue> queue = Registry::Instance().Find(threadId);
    if (!queue) {
        if (error)
            *error = ERROR_INVALID_THREAD_ID;
        return false;
    }
    queue->Push(ThreadMessage{message, wParam, lParam});
    if (error)
        *error = 0;
    return true;
}

bool PeekThreadMessage(ThreadMessage& out, bool remove)
{
    return CurrentQueue().Peek(out, remove);
}

int CurrentQueuePollFd()
{
    return CurrentQueue().PollFd();
}

}  // namespace kiv
