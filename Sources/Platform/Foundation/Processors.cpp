#include "Platform/Foundation/Processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace quarrow::base {
namespace {

// The main thread's processors: the calling thread's own may already have been narrowed by
// `leaveProcessorToInterface`, and narrowing again from them would leave out one more each time.
std::optional<cpu_set_t> processProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(::getpid(), sizeof allowed, &allowed) != 0) return std::nullopt;
    return allowed;
}

}  // namespace

int interactiveProcessors(int machine) {
    constexpr int kSmallMachine = 4;
    return machine > kSmallMachine ? machine - 1 : std::max(1, machine);
}

int machineProcessors() {
    if (const auto allowed = processProcessors()) return std::max(1, CPU_COUNT(&*allowed));
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

void leaveProcessorToInterface() {
    if (::gettid() == ::getpid()) return;  // the main thread is the interface's own
    const auto allowed = processProcessors();
    if (!allowed) return;
    int keep = interactiveProcessors(CPU_COUNT(&*allowed));
    if (keep >= CPU_COUNT(&*allowed)) return;
    cpu_set_t kept;
    CPU_ZERO(&kept);
    for (int processor = 0; processor < CPU_SETSIZE && keep > 0; ++processor) {
        if (!CPU_ISSET(processor, &*allowed)) continue;
        CPU_SET(processor, &kept);
        --keep;
    }
    // Best effort: a thread that keeps every processor only shares them as before.
    ::sched_setaffinity(0, sizeof kept, &kept);
}

}  // namespace quarrow::base
