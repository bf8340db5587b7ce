#include "korvane/fw/worker_pool.h"

#include <pthread.h>

#include <algorithm>

namespace korvane::fw {

std::size_t WorkerPool::default_size() {
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

WorkerPool::WorkerPool(std::size_t threads) {
    threads = std::max<std::size_t>(1, threads);
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::spawn(Task task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerPool::work() {
    // 15 bytes: the longest name Linux keeps.
    pthread_setname_np(pthread_self(), "korvane-worker");
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            task();
        } catch (...) {
            // The task boundary: nothing escapes a worker. A reply channel owned by the task
            // is destroyed with it below and answers on its own.
        }
    }
}

}  // namespace korvane::fw
