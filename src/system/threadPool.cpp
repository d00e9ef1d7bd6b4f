#include "system/threadPool.h"

threadPool::threadPool(int threads) {
    const int workers = threads > 1 ? threads - 1 : 0;
    m_threads.reserve(workers);
    for (int w = 1; w <= workers; ++w)
        m_threads.emplace_back(&threadPool::workerLoop, this, w);
}

threadPool::~threadPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_function = function;
        m_context = context;
        m_tasks = tasks;
        m_next.store(0, std::memory_order_relaxed);
        m_error = nullptr;
        m_errorTask = -1;
        m_busy = int(m_threads.size());
        ++m_generation;
    }
    m_wake.notify_all();
    work(0);
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_busy == 0; });
        error = m_error;
        m_error = nullptr;
    }
    if (error) std::rethrow_exception(error);
}

void threadPool::work(int worker) {
    for (;;) {
        const int task = m_next.fetch_add(1, std::memory_order_relaxed);
        if (task >= m_tasks) return;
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
}

void threadPool::workerLoop(int worker) {
    unsigned long seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop) return;
            seen = m_generation;
        }
        work(worker);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (--m_busy == 0) m_done.notify_one();
        }
    }
}
