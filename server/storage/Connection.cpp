// The connection pool.
#include "server/storage/Connection.h"

namespace server {

ConnectionPool::ConnectionPool(ConnectionFactory factory, size_t size)
    : factory_(std::move(factory)), size_(size == 0 ? 1 : size) {}

// A moved-from lease has a null conn_, so only its last holder hands the connection back.
ConnectionPool::Lease::~Lease() {
    if (pool_ && conn_) pool_->release(std::move(conn_));
}

ConnectionPool::Lease ConnectionPool::acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || open_ < size_; });
    if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return Lease(this, std::move(c));
    }
    // The slot is counted before the mutex is dropped: factory_() runs unlocked, and other callers
    // must already see it taken or they could open more than size_ connections. If the factory
    // throws, the slot is returned and one waiter woken.
    ++open_;
    lock.unlock();
    try {
        return Lease(this, factory_());
    } catch (...) {
        lock.lock();
        --open_;
        freed_.notify_one();
        throw;
    }
}

void ConnectionPool::release(std::unique_ptr<Connection> c) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (c->usable()) {
        idle_.push_back(std::move(c));
    } else {
        --open_;
    }
    freed_.notify_one();
}

}  // namespace server
