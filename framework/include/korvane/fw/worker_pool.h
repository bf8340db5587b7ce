// The fixed pool of worker threads that runs every command body off the main thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "korvane/fw/call.h"
#include "korvane/fw/result.h"

namespace korvane::fw {

// A move-only callable taking nothing and returning nothing (it may own a ReplyChannel,
// which std::function could not hold).
class Task {
  public:
    Task() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Task>>>
    Task(F&& f) : impl_(std::make_unique<Model<std::decay_t<F>>>(std::forward<F>(f))) {}

    explicit operator bool() const { return impl_ != nullptr; }
    void operator()() { impl_->run(); }

  private:
    struct Concept {
        virtual ~Concept() = default;
        virtual void run() = 0;
    };
    template <class F>
    struct Model final : Concept {
        explicit Model(F f) : f_(std::move(f)) {}
        void run() override { f_(); }
        F f_;
    };
    std::unique_ptr<Concept> impl_;
};

// Runs `body`, turning anything it throws into an error: a std::exception into
// "internal_error: {what()}", anything else into "internal_error: unknown".
template <class F>
Reply run_guarded(F&& body) noexcept {
    try {
        return Reply(std::forward<F>(body)());
    } catch (const std::exception& e) {
        return Error(std::string("internal_error: ") + e.what());
    } catch (...) {
        return Error("internal_error: unknown");
    }
}

// A fixed number of threads named "korvane-worker" taking tasks from one FIFO queue. Each
// task runs inside a catch-all, so a throwing task never stops a worker. The worker whose task
// leaves the pool idle hands memory freed by the tasks back to the system (malloc_trim) once
// the process holds 16 MiB more than after the last hand-back. Thread-safe.
class WorkerPool {
  public:
    // max(2, hardware threads).
    static std::size_t default_size();

    explicit WorkerPool(std::size_t threads = default_size());
    // Runs the tasks already queued, then joins the threads. When the last owner lets go on
    // one of the pool's own threads (a task held it), that thread is detached instead and
    // ends after its task.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    std::size_t size() const { return threads_.size(); }

    // Queues `task` and returns at once; nobody waits for it. An exception escaping the task
    // is swallowed (a ReplyChannel it owned still answers "internal_error: no reply").
    void spawn(Task task);

    // Queues `body` (returning something convertible to Reply) and sends its reply through
    // `reply`, with the catch-all texts of run_guarded when it throws.
    template <class F>
    void spawn_reply(ReplyChannel reply, F&& body) {
        spawn([reply = std::move(reply), body = std::forward<F>(body)]() mutable {
            reply.send(run_guarded(body));
        });
    }

  private:
    // Shared with the threads, so that a detached thread never touches a destroyed pool.
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Task> tasks;   // guarded by mutex
        bool stopping = false;    // guarded by mutex
        std::size_t running = 0;  // tasks being run; guarded by mutex
    };
    static void work(std::shared_ptr<Queue> queue);

    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    std::vector<std::thread> threads_;
};

}  // namespace korvane::fw
