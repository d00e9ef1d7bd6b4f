// The pool runs every task of a call exactly once, on workers of the pool only,
// call after call (with sleeps between calls, so that workers go to sleep and
// are woken), and hands the exception of the lowest failing task to the caller;
// in calls with owned tasks (runAffine) too, where the tasks of a worker that
// does not get to them are taken by the others.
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

TEST(threadPool, ownedTasksRunOnceInEveryCallMixedWithSharedCalls) {
    for (int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE("threads = " + std::to_string(threads));
        threadPool pool(threads);
        std::vector<std::atomic<int>> runs(64);
        std::atomic<int> badWorker{0};
        auto task = [&](int i, int worker) {
            runs[i].fetch_add(1);
            if (worker < 0 || worker >= threads) badWorker.fetch_add(1);
        };
        for (int call = 0; call < 60; ++call) {
            // Ranges of 0 to 7 tasks per owner, some owners with none.
            std::vector<int> begins(threads + 1, 0);
            for (int w = 0; w < threads; ++w)
                begins[w + 1] = begins[w] + (call * 5 + w * 3) % 8;
            const int n = begins[threads];
            for (std::atomic<int>& r : runs)
                r.store(0);
            if (call % 3 == 2)
                pool.run(n, task);
            else
                pool.runAffine(begins.data(), task);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(runs[i].load(), i < n ? 1 : 0) << "task " << i << ", call " << call;
            if (call % 20 == 19) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(badWorker.load(), 0);
    }
}

TEST(threadPool, theTasksOfAWorkerHeldUpAreTakenByTheOthers) {
    // The first task of worker 1 waits until every other task has run: only if the
    // others take worker 1's remaining tasks does the call end (else after 10 s with
    // tasks left undone).
    threadPool pool(3);
    const int begins[] = {0, 4, 12, 16};
    std::atomic<int> done{0};
    std::atomic<bool> gaveUp{false};
    auto task = [&](int i, int) {
        if (i == 4) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (done.load() < 15)
                if (std::chrono::steady_clock::now() > end) {
                    gaveUp.store(true);
                    break;
                }
        }
        done.fetch_add(1);
    };
    pool.runAffine(begins, task);
    EXPECT_FALSE(gaveUp.load());
    EXPECT_EQ(done.load(), 16);
}

TEST(threadPool, theLowestFailingOwnedTaskIsRethrown) {
    threadPool pool(4);
    const int begins[] = {0, 6, 12, 18, 24};
    std::atomic<int> ran{0};
    auto task = [&](int i, int) {
        ran.fetch_add(1);
        if (i == 9 || i == 20) throw std::runtime_error("task " + std::to_string(i));
    };
    try {
        pool.runAffine(begins, task);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "task 9");
    }
    EXPECT_EQ(ran.load(), 24);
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
