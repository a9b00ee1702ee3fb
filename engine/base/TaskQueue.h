// A queue of tasks for the main thread: any thread posts, the director runs them at the next frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class TaskQueue {
public:
    void post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    // Runs the tasks posted before this call, in order; tasks they post wait for the next drain.
    void drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(tasks_);
        }
        for (auto& task : batch) task();
    }
    // Drops every waiting task unrun (the director's reset between tests).
    void clear() {
        std::vector<std::function<void()>> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(tasks_);
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return tasks_.empty();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace engine
