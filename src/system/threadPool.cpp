#include "system/threadPool.h"

#include <chrono>

namespace {

// Polls until ready() holds or the time has passed; true when it holds. For the
// first fifth of the time it spins, one pause instruction between looks (a look
// every few tens of nanoseconds, so that a call or its end is seen at once: with
// 16 pauses per look a hand-out of 30 empty tasks took 3 to 10 us), then it
// yields the processor between looks: on a machine with more runnable threads
// than processors a long pure spin takes time from the threads that hold the work
// (measured on a loaded machine: 4 to 15 threads slower than 2 with a spin alone).
// The clock is read once per batch of looks.
template <class Ready> bool pollFor(long microseconds, Ready&& ready) {
    if (ready()) return true;
    using clock = std::chrono::steady_clock;
    const clock::time_point start = clock::now();
    const clock::time_point end = start + std::chrono::microseconds(microseconds);
    const clock::time_point spinEnd = start + std::chrono::microseconds(microseconds / 5);
    for (;;) {
        const clock::time_point now = clock::now();
        if (now >= end) return ready();
        if (now < spinEnd) {
            for (int i = 0; i < 64; ++i) {
                if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            }
        } else {
            for (int i = 0; i < 8; ++i) {
                if (ready()) return true;
                std::this_thread::yield();
            }
        }
    }
}

// Spins (one pause per look) until ready() holds or the time has passed; true when
// it holds. For the short waits before taking other owners' tasks: a yield there
// is a system call at every hand-out.
template <class Ready> bool spinFor(long microseconds, Ready&& ready) {
    if (ready()) return true;
    using clock = std::chrono::steady_clock;
    const clock::time_point end = clock::now() + std::chrono::microseconds(microseconds);
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (clock::now() >= end) return ready();
    }
}

std::uint64_t callOf(std::uint64_t claim) {
    return claim >> 32;
}
int tasksOf(std::uint64_t claim) {
    return int((claim >> 16) & 0x7fff);
}
bool affineOf(std::uint64_t claim) {
    return ((claim >> 31) & 1) != 0;
}
int nextOf(std::uint64_t claim) {
    return int(claim & 0xffff);
}

} // namespace

threadPool::threadPool(int threads) {
    const int workers = threads > 1 ? threads - 1 : 0;
    m_ranges = std::vector<rangeWord>(workers + 1);
    m_counts = std::vector<countWord>(workers + 1);
    m_threads.reserve(workers);
    for (int w = 1; w <= workers; ++w)
        m_threads.emplace_back(&threadPool::workerLoop, this, w);
}

threadPool::~threadPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.store(true);
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void threadPool::dispatch(int tasks, taskFunction function, void* context) {
    if (tasks <= 0) return;
    if (m_threads.empty() || tasks == 1) {
        // Nothing to share: the caller runs every task itself.
        for (int i = 0; i < tasks; ++i)
            function(context, i, 0);
        return;
    }
    if (tasks > kMaxTasks) {
        // More than one claim word holds: in calls of at most kMaxTasks tasks.
        for (int first = 0; first < tasks; first += kMaxTasks) {
            const int n = tasks - first < kMaxTasks ? tasks - first : kMaxTasks;
            struct shifted {
                taskFunction f;
                void* c;
                int first;
                void operator()(int task, int worker) { f(c, first + task, worker); }
            } part{function, context, first};
            dispatch(n, &call<shifted>, &part);
        }
        return;
    }
    publish(tasks, function, context, false);
    work(0);
    finish(tasks);
}

void threadPool::dispatchAffine(const int* begins, taskFunction function, void* context) {
    const int workers = size(), tasks = begins[workers];
    if (tasks <= 0) return;
    if (m_threads.empty() || tasks == 1 || tasks > kMaxTasks) {
        for (int i = 0; i < tasks; ++i)
            function(context, i, 0);
        return;
    }
    // The range words first: once the claim word is published, a worker may claim.
    // Plain stores (no fence each: a fenced store to a line that its owner holds
    // costs a round trip between cores); the claim word's store publishes them.
    const std::uint64_t number = callOf(m_claim.load(std::memory_order_relaxed)) + 1;
    for (int w = 0; w < workers; ++w)
        m_ranges[w].m_word.store((number << 32) | (std::uint64_t(begins[w + 1]) << 16) |
                                     std::uint64_t(begins[w]),
                                 std::memory_order_relaxed);
    publish(0, function, context, true);
    const int ran = takeRange(0, 0, number, 0);
    // The other owners' tasks only after a while: looking through their ranges costs
    // a cache miss per range, which would hold up every call, and owners that are
    // running are about as fast as the caller; one that has been descheduled is not.
    if (!spinFor(kStealMicroseconds, [&] { return callDone(number, tasks); }))
        takeOthers(0, number, ran);
    finish(tasks);
}

void threadPool::publish(int tasks, taskFunction function, void* context, bool affine) {
    // Every task of the previous call has finished, so nobody reads the call's data.
    m_function = function;
    m_context = context;
    m_errorTask = -1;
    m_error = nullptr;
    const std::uint64_t number = callOf(m_claim.load(std::memory_order_relaxed)) + 1;
    m_claim.store((number << 32) | (std::uint64_t(affine) << 31) | (std::uint64_t(tasks) << 16));
    // A worker going to sleep counts itself under the lock and then looks at the
    // claim word; taking the lock before notifying means it either sees the new
    // call or is already waiting.
    if (m_sleepers.load() > 0) {
        { std::lock_guard<std::mutex> lock(m_mutex); }
        m_wake.notify_all();
    }
}

void threadPool::finish(int count) {
    // Each worker's count of the tasks it ran in this call sits on its own cache
    // line; the caller sums them (one counter that every worker increments would
    // pass its line from core to core once per worker).
    const std::uint64_t number = callOf(m_claim.load(std::memory_order_relaxed));
    auto allDone = [this, count, number] { return callDone(number, count); };
    if (!pollFor(kSpinMicroseconds, allDone)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_callerAsleep.store(true);
        m_done.wait(lock, allDone);
        m_callerAsleep.store(false);
    }
    if (m_error) {
        std::exception_ptr error = m_error;
        m_error = nullptr;
        std::rethrow_exception(error);
    }
}

void threadPool::runTask(int task, int worker) {
    try {
        m_function(m_context, task, worker);
    } catch (...) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_errorTask < 0 || task < m_errorTask) {
            m_errorTask = task;
            m_error = std::current_exception();
        }
    }
}

void threadPool::countFinished(int worker, std::uint64_t number, int total) {
    // total: every task this worker has run in call number so far. A caller that
    // has gone to sleep is woken (it may be waiting for this count).
    m_counts[worker].m_word.store((number << 32) | std::uint64_t(total));
    if (m_callerAsleep.load()) {
        { std::lock_guard<std::mutex> lock(m_mutex); }
        m_done.notify_one();
    }
}

int threadPool::takeRange(int worker, int owner, std::uint64_t number, int ran) {
    std::atomic<std::uint64_t>& range = m_ranges[owner].m_word;
    std::uint64_t word = range.load();
    const int before = ran;
    for (;;) {
        if (callOf(word) != number) break;
        const int end = int((word >> 16) & 0xffff), task = nextOf(word);
        if (task >= end) break;
        if (!range.compare_exchange_weak(word, word + 1)) continue; // word reloaded
        // The call cannot end before this task is counted, so its data hold.
        runTask(task, worker);
        ++ran;
        word = range.load();
    }
    if (ran > before) countFinished(worker, number, ran);
    return ran;
}

void threadPool::takeOthers(int worker, std::uint64_t number, int ran) {
    const int workers = size();
    for (int k = 1; k < workers; ++k)
        ran = takeRange(worker, (worker + k) % workers, number, ran);
}

bool threadPool::callDone(std::uint64_t number, int count) const {
    int done = 0;
    for (const countWord& c : m_counts) {
        const std::uint64_t word = c.m_word.load();
        if (callOf(word) == number) done += int(word & 0xffffffff);
    }
    return done == count;
}

void threadPool::work(int worker) {
    std::uint64_t claim = m_claim.load();
    int ran = 0;
    for (;;) {
        const int task = nextOf(claim);
        if (task >= tasksOf(claim)) break;
        if (!m_claim.compare_exchange_weak(claim, claim + 1)) continue; // claim reloaded
        // The task belongs to the published call, which cannot end before it is counted.
        runTask(task, worker);
        ++ran;
        claim = m_claim.load();
    }
    if (ran > 0) countFinished(worker, callOf(claim), ran);
}

void threadPool::workerLoop(int worker) {
    std::uint64_t seen = 0;
    for (;;) {
        auto called = [&] { return m_stop.load() || callOf(m_claim.load()) != seen; };
        if (!pollFor(kSpinMicroseconds, called)) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_sleepers.fetch_add(1);
            m_wake.wait(lock, called);
            m_sleepers.fetch_sub(1);
        }
        if (m_stop.load()) return;
        // One load for the call and its kind.
        const std::uint64_t claim = m_claim.load();
        seen = callOf(claim);
        if (affineOf(claim)) {
            const int ran = takeRange(worker, worker, seen, 0);
            // Other owners' tasks only when the call has not ended after a while.
            auto ended = [&] { return m_stop.load() || callOf(m_claim.load()) != seen; };
            if (!spinFor(kStealMicroseconds, ended)) takeOthers(worker, seen, ran);
        } else {
            work(worker);
        }
    }
}
