// A mutex that remembers a failure: a guard destroyed while an exception
// unwinds through it poisons the mutex for the rest of the process, so later
// holders know the guarded state may be half changed.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>

namespace orv {

class PoisonMutex {
public:
    class Guard {
    public:
        explicit Guard(PoisonMutex& m) : m_(m), lock_(m.mu_), exceptions_(std::uncaught_exceptions()) {}
        ~Guard() {
            if (std::uncaught_exceptions() > exceptions_) m_.poisoned_.store(true);
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        bool poisoned() const { return m_.poisoned_.load(); }

    private:
        PoisonMutex& m_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_;
    };

    Guard lock() { return Guard(*this); }

private:
    std::mutex mu_;
    std::atomic<bool> poisoned_{false};
};

}  // namespace orv
