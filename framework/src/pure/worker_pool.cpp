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
