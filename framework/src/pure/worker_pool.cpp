#include "korvane/fw/worker_pool.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace korvane::fw {
namespace {

// glibc keeps freed blocks resident, except for the very top of the heap, until malloc_trim:
// after a command over a large vault the process would go on holding what that command
// needed. The worker that leaves the pool idle hands freed memory back when the process holds
// this much more than right after the last hand-back. Only then: trimming walks the heap
// under its lock, which would stall the allocations of tasks still running.
constexpr std::size_t kHandBackGrowthBytes = std::size_t{16} << 20;

// Resident bytes of this process, or 0 when they cannot be read.
std::size_t resident_bytes() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    // "size resident shared ..." in pages.
    char* rest = nullptr;
    std::strtoull(text, &rest, 10);
    const unsigned long long pages = std::strtoull(rest, nullptr, 10);
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

void hand_back_freed_memory() {
    static std::atomic<std::size_t> after_last{0};
    static std::atomic<bool> trimming{false};
    const std::size_t now = resident_bytes();
    if (now < after_last.load(std::memory_order_relaxed) + kHandBackGrowthBytes) return;
    if (trimming.exchange(true, std::memory_order_acquire)) return;
    ::malloc_trim(0);
    after_last.store(resident_bytes(), std::memory_order_relaxed);
    trimming.store(false, std::memory_order_release);
}

}  // namespace

std::size_t WorkerPool::default_size() {
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

WorkerPool::WorkerPool(std::size_t threads) {
    threads = std::max<std::size_t>(1, threads);
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back(work, queue_);
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
    }
    queue_->wake.notify_all();
    for (auto& t : threads_) {
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();
        } else {
            t.join();
        }
    }
}

void WorkerPool::spawn(Task task) {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->tasks.push_back(std::move(task));
    }
    queue_->wake.notify_one();
}

void WorkerPool::work(std::shared_ptr<Queue> queue) {
    // 15 bytes: the longest name Linux keeps.
    pthread_setname_np(pthread_self(), "korvane-worker");
    for (;;) {
        Task task;
        {
            std::unique_lock lock(queue->mutex);
            queue->wake.wait(lock, [&] { return queue->stopping || !queue->tasks.empty(); });
            if (queue->tasks.empty()) return;
            task = std::move(queue->tasks.front());
            queue->tasks.pop_front();
            ++queue->running;
        }
        try {
            task();
        } catch (...) {
            // The task boundary: nothing escapes a worker. A reply channel owned by the task
            // is destroyed with it below and answers on its own.
        }
        task = Task();
        bool idle = false;
        {
            std::lock_guard lock(queue->mutex);
            idle = --queue->running == 0 && queue->tasks.empty();
        }
        if (idle) hand_back_freed_memory();
    }
}

}  // namespace korvane::fw
