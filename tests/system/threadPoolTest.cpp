// The pool runs every task of a call exactly once, on workers of the pool only,
// call after call (with sleeps between calls, so that workers go to sleep and
// are woken), and hands the exception of the lowest failing task to the caller.
#include "system/threadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(threadPool, everyTaskRunsOnceInEveryCall) {
    for (int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE("threads = " + std::to_string(threads));
        threadPool pool(threads);
        ASSERT_EQ(pool.size(), threads);
        std::vector<std::atomic<int>> runs(100);
        std::atomic<int> badWorker{0};
        auto task = [&](int i, int worker) {
            runs[i].fetch_add(1);
            if (worker < 0 || worker >= threads) badWorker.fetch_add(1);
        };
        const int tasksOfCall[] = {0, 1, 2, 7, 30, 100};
        for (int call = 0; call < 60; ++call) {
            const int n = tasksOfCall[call % 6];
            for (std::atomic<int>& r : runs)
                r.store(0);
            pool.run(n, task);
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ(runs[i].load(), i < n ? 1 : 0) << "task " << i;
            // Now and then long enough for the workers to fall asleep.
            if (call % 20 == 19) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(badWorker.load(), 0);
    }
}

TEST(threadPool, theLowestFailingTaskIsRethrownAfterAllTasksRan) {
    threadPool pool(4);
    std::atomic<int> ran{0};
    auto task = [&](int i, int) {
        ran.fetch_add(1);
        if (i == 5 || i == 17) throw std::runtime_error("task " + std::to_string(i));
    };
    try {
        pool.run(24, task);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "task 5");
    }
    EXPECT_EQ(ran.load(), 24);
    // The pool goes on working after a failed call.
    ran.store(0);
    auto quiet = [&](int, int) { ran.fetch_add(1); };
    pool.run(10, quiet);
    EXPECT_EQ(ran.load(), 10);
}

} // namespace
