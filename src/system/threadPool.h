#pragma once
// A small pool of worker threads that share the tasks of one call with the
// calling thread. run(n, f) calls f(task, worker) once for every task in
// [0, n), on the caller (worker 0) and the pool's threads (workers 1 to
// size() - 1), and returns when every task has finished. Tasks are handed out
// one at a time in increasing order, so which worker runs a task depends on
// timing: a task must not depend on its worker except through per-worker
// workspaces indexed by worker.
//
// Between calls the workers sleep on a condition variable; a call costs one
// wake-up and one wait. run allocates nothing. An exception thrown by a task is
// caught; the remaining tasks still run, and after the last one the exception
// of the lowest-numbered failing task is rethrown on the calling thread.
//
// One caller at a time: run is not reentrant and must not be called from two
// threads at once.

#include <atomic>
#include <condition_variable>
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
    template <class F> void run(int tasks, F& f) {
        dispatch(tasks, &call<F>, &f);
    }

private:
    using taskFunction = void (*)(void* context, int task, int worker);

    template <class F> static void call(void* context, int task, int worker) {
        (*static_cast<F*>(context))(task, worker);
    }

    void dispatch(int tasks, taskFunction function, void* context);
    /// Takes tasks of the current call until none is left.
    void work(int worker);
    void workerLoop(int worker);

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake; // a new call or the end
    std::condition_variable m_done; // the last worker has finished its share
    unsigned long m_generation = 0; // calls so far
    int m_busy = 0;                 // pool workers still in the current call
    bool m_stop = false;

    // The current call; written under m_mutex before the workers are woken.
    taskFunction m_function = nullptr;
    void* m_context = nullptr;
    int m_tasks = 0;
    std::atomic<int> m_next{0};
    std::exception_ptr m_error;
    int m_errorTask = -1;
};
