#include "Platform/Foundation/Processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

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

namespace {

// The process's processors split in two: the first `interactiveProcessors` of them, and the rest, left to
// the interface. None when nothing is left to it, on the main thread (the interface's own, which keeps them
// all) or where the system will not say.
std::optional<std::pair<cpu_set_t, cpu_set_t>> split() {
    if (::gettid() == ::getpid()) return std::nullopt;
    const auto allowed = processProcessors();
    if (!allowed) return std::nullopt;
    int keep = interactiveProcessors(CPU_COUNT(&*allowed));
    if (keep >= CPU_COUNT(&*allowed)) return std::nullopt;
    cpu_set_t interactive;
    cpu_set_t interface;
    CPU_ZERO(&interactive);
    CPU_ZERO(&interface);
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (!CPU_ISSET(processor, &*allowed)) continue;
        CPU_SET(processor, keep > 0 ? &interactive : &interface);
        --keep;
    }
    return std::pair(interactive, interface);
}

}  // namespace

void leaveProcessorToInterface() {
    // Best effort: a thread that keeps every processor only shares them as before.
    if (const auto processors = split()) ::sched_setaffinity(0, sizeof processors->first, &processors->first);
}

void keepToInterface() {
    if (const auto processors = split()) ::sched_setaffinity(0, sizeof processors->second, &processors->second);
}

}  // namespace quarrow::base
