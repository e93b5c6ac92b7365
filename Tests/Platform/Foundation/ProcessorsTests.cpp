#include "Platform/Foundation/Processors.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <thread>

namespace quarrow::base {
namespace {

// The processors the calling thread may run on.
cpu_set_t ownProcessors() {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    EXPECT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
    return mine;
}

TEST(Processors, InteractiveWorkLeavesOneToTheInterfaceOnMachinesOfMoreThanFour) {
    struct Case {
        int machine;
        int interactive;
    };
    // Small machines keep them all: the preview would lose too large a share of its pictures.
    const Case cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {4, 4}, {5, 4}, {8, 7}, {64, 63}};
    for (const auto& [machine, interactive] : cases) {
        EXPECT_EQ(interactiveProcessors(machine), interactive) << machine;
    }
}

TEST(Processors, AThreadAndTheThreadsItMakesKeepOffTheProcessorLeftToTheInterface) {
    const cpu_set_t process = ownProcessors();  // the main thread's, which keeps them all
    ASSERT_EQ(CPU_COUNT(&process), machineProcessors());
    const int wanted = interactiveProcessors(machineProcessors());
    cpu_set_t narrowed;
    cpu_set_t again;
    cpu_set_t made;
    cpu_set_t kept;
    std::thread([&] {
        leaveProcessorToInterface();
        narrowed = ownProcessors();
        // Asking again narrows from the process's processors, not from what is left.
        leaveProcessorToInterface();
        again = ownProcessors();
        std::thread([&] { made = ownProcessors(); }).join();
        // A thread that works only while the interface waits takes the processors left to it instead.
        keepToInterface();
        kept = ownProcessors();
    }).join();
    EXPECT_EQ(CPU_COUNT(&narrowed), wanted);
    EXPECT_TRUE(CPU_EQUAL(&again, &narrowed));
    EXPECT_TRUE(CPU_EQUAL(&made, &narrowed));
    cpu_set_t outside;
    CPU_XOR(&outside, &narrowed, &process);
    EXPECT_EQ(CPU_COUNT(&outside), CPU_COUNT(&process) - wanted);  // none added, only left out
    if (wanted < CPU_COUNT(&process)) {
        EXPECT_TRUE(CPU_EQUAL(&kept, &outside)) << "exactly the processors the others leave";
    } else {
        EXPECT_TRUE(CPU_EQUAL(&kept, &process)) << "nothing is left to the interface on a small machine";
    }

    // The main thread is the interface's own.
    leaveProcessorToInterface();
    keepToInterface();
    const cpu_set_t mainAfter = ownProcessors();
    EXPECT_TRUE(CPU_EQUAL(&mainAfter, &process));
}

}  // namespace
}  // namespace quarrow::base
