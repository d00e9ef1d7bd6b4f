#pragma once
// A small pool of worker threads that share the tasks of one call with the
// calling thread. run(n, f) calls f(task, worker) once for every task in
// [0, n), on the caller (worker 0) and the pool's threads (workers 1 to
// size() - 1), and returns when every task has finished. Tasks are claimed one
// at a time in increasing order, so which worker runs a task depends on timing:
// a task must not depend on its worker except through per-worker workspaces
// indexed by worker.
//
// The caller takes tasks too and waits only for tasks in progress, never for a
// worker that has not turned up (on a busy machine a worker may be descheduled:
// the caller then does its share). A worker that has nothing to do polls
// for the next call for a short while (kSpinMicroseconds; spinning first, then
// yielding the processor between looks), long enough to bridge the serial work
// between the phases of one evaluation and between the steps of a run (with
// 100 us a worker slept at every step of a 30-line run, and two threads were
// slower than one), then sleeps on a condition variable, so an idle pool takes
// no processor time; the caller likewise polls for the last task before it
// sleeps. run allocates nothing. An exception thrown by a task is caught; the
// remaining tasks still run, and after the last one the exception of the
// lowest-numbered failing task is rethrown on the calling thread.
//
// runAffine(begins, f) is the form with fixed owners: worker w owns the tasks
// [begins[w], begins[w + 1]) and runs them first, in order, so that work fixed to
// a worker stays on its thread (and its core's caches) from call to call; a
// worker that has run out takes the tasks not yet started of the next owners
// (w + 1, w + 2, ...) once the call has not ended kStealMicroseconds after its
// own, so that a descheduled worker delays the others by little. Each owner's
// range has its own claim word, and each worker counts the tasks it has run in a
// word of its own that the caller sums, each on its own cache line: a hand-out
// moves few lines between cores.
//
// One caller at a time: run is not reentrant and must not be called from two
// threads at once.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

class threadPool {
public:
    /// A pool of threads - 1 workers besides the caller (threads >= 1).
    explicit threadPool(int threads);
    /// Wakes the workers, lets them finish and joins them.
    ~threadPool();

    threadPool(const threadPool&) = delete;
    threadPool& operator=(const threadPool&) = delete;

    /// Number of workers including the caller.
    int size() const { return int(m_threads.size()) + 1; }

    /// f(task, worker) for every task in [0, tasks); returns when all are done.
    template <class F> void run(int tasks, F& f) { dispatch(tasks, &call<F>, &f); }
    /// f(task, worker) for every task in [0, begins[size()]), worker w first taking
    /// [begins[w], begins[w + 1]) (begins: size() + 1 ascending values from 0).
    template <class F> void runAffine(const int* begins, F& f) {
        dispatchAffine(begins, &call<F>, &f);
    }

private:
    using taskFunction = void (*)(void* context, int task, int worker);

    template <class F> static void call(void* context, int task, int worker) {
        (*static_cast<F*>(context))(task, worker);
    }

    /// How long a worker polls for the next call, and the caller for the end of
    /// one, before sleeping.
    static constexpr long kSpinMicroseconds = 1000;
    /// How long a worker (or the caller) that has run its own tasks of a runAffine
    /// call waits for the call to end before it takes tasks of other owners: about
    /// half the evaluation of a small line. On a machine with more runnable threads
    /// than processors some owner is nearly always descheduled, and 30 four-element
    /// lines on 15 threads ran 1.3 times faster with 1 us than with 5 (20: 1.8 times
    /// slower).
    static constexpr long kStealMicroseconds = 1;
    /// Largest task count of one shared call (the claim word's 15-bit fields).
    static constexpr int kMaxTasks = 0x7fff;

    void dispatch(int tasks, taskFunction function, void* context);
    void dispatchAffine(const int* begins, taskFunction function, void* context);
    /// Publishes call data; tasks is the count of tasks claimed from the claim word
    /// (0 for runAffine).
    void publish(int tasks, taskFunction function, void* context, bool affine);
    /// Waits until finished tasks reach count, then rethrows a task's exception.
    void finish(int count);
    /// Runs one task, keeping the exception of the lowest failing one.
    void runTask(int task, int worker);
    /// Publishes that worker has run total tasks of call number; wakes a sleeping caller.
    void countFinished(int worker, std::uint64_t number, int total);
    /// Claims and runs the tasks left in owner's range of the runAffine call number;
    /// ran: tasks the worker has run in the call so far; returns the new count.
    int takeRange(int worker, int owner, std::uint64_t number, int ran);
    /// takeRange over the ranges of every other owner, the next ones first.
    void takeOthers(int worker, std::uint64_t number, int ran);
    /// The workers' counts of call number add up to count.
    bool callDone(std::uint64_t number, int count) const;
    /// Claims and runs tasks of the current call until none is left.
    void work(int worker);
    void workerLoop(int worker);

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake; // a new call or the end
    std::condition_variable m_done; // the last task has finished

    // The claim word of the current call: call number (bits 32-63), whether it is a
    // runAffine call (bit 31; its task count is 0, so nothing is claimed from it),
    // task count (16-30) and next task (0-15). Tasks are claimed by compare-and-swap, so a
    // worker can only claim a task of the call that is published.
    std::atomic<std::uint64_t> m_claim{0};
    std::atomic<int> m_sleepers{0};          // workers asleep on m_wake
    std::atomic<bool> m_callerAsleep{false}; // the caller asleep on m_done
    std::atomic<bool> m_stop{false};
    // Claim words of the owners' ranges of a runAffine call: call number (32-63),
    // end of the range (16-31), next task (0-15). A worker claims only from a word
    // of the call it works on, so a late worker cannot take a task of a later call.
    struct alignas(64) rangeWord {
        std::atomic<std::uint64_t> m_word{0};
    };
    std::vector<rangeWord> m_ranges;
    // Per worker: call number (32-63) and how many of its tasks the worker has run
    // (0-31); the call has ended when the counts of its number add up to its tasks.
    struct alignas(64) countWord {
        std::atomic<std::uint64_t> m_word{0};
    };
    std::vector<countWord> m_counts;

    // The current call; written before its claim word is published.
    taskFunction m_function = nullptr;
    void* m_context = nullptr;
    std::exception_ptr m_error; // under m_mutex while tasks run
    int m_errorTask = -1;
};
