#include "Platform/DSP/RealFFT.h"

#include <fftw3.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace quarrow::dsp {

namespace detail {
struct FFTPlan {
    fftwf_plan plan;
};
}  // namespace detail

namespace {

constexpr int kLongest = 1 << 24;

struct FFTWFree {
    void operator()(void* memory) const { fftwf_free(memory); }
};
using RealBuffer = std::unique_ptr<float, FFTWFree>;
using ComplexBuffer = std::unique_ptr<fftwf_complex, FFTWFree>;

// Plans are kept for the life of the process: they are few (one per length) and a caller on another
// thread may still hold one. The table is never destroyed, so no plan goes while a late thread uses it.
struct PlanTable {
    std::mutex mutex;
    std::map<int, std::unique_ptr<detail::FFTPlan>> plans;  // guarded by mutex
};

PlanTable& planTable() {
    static PlanTable* const table = new PlanTable;
    return *table;
}

// The calling thread's input and output arrays, grown to the longest transform it has run. FFTW's
// new-array execution needs arrays aligned as the planning ones were: all of them come from fftwf_malloc.
struct ThreadBuffers {
    int capacity = 0;
    RealBuffer input;
    ComplexBuffer spectrum;

    void reserve(int length) {
        if (length <= capacity) return;
        input.reset(fftwf_alloc_real(length));
        spectrum.reset(fftwf_alloc_complex(length / 2 + 1));
        if (!input || !spectrum) {
            capacity = 0;
            throw std::bad_alloc();
        }
        capacity = length;
    }
};

ThreadBuffers& threadBuffers() {
    thread_local ThreadBuffers buffers;
    return buffers;
}

}  // namespace

std::optional<RealFFT> RealFFT::make(int length) {
    if (length < 2 || length > kLongest || length % 2 != 0) return std::nullopt;
    PlanTable& table = planTable();
    const std::lock_guard lock(table.mutex);
    auto found = table.plans.find(length);
    if (found == table.plans.end()) {
        const RealBuffer input(fftwf_alloc_real(length));
        const ComplexBuffer spectrum(fftwf_alloc_complex(length / 2 + 1));
        if (!input || !spectrum) return std::nullopt;
        const fftwf_plan plan =
            fftwf_plan_dft_r2c_1d(length, input.get(), spectrum.get(), FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
        if (!plan) return std::nullopt;
        found = table.plans.emplace(length, std::make_unique<detail::FFTPlan>(detail::FFTPlan{plan})).first;
    }
    return RealFFT(length, found->second.get());
}

void RealFFT::magnitudes(std::span<const float> samples, std::span<const float> window, std::span<float> out) const {
    if (samples.size() > static_cast<std::size_t>(length_)) {
        throw std::invalid_argument("more samples than the transform's length");
    }
    if (!window.empty() && window.size() != samples.size()) {
        throw std::invalid_argument("a window of another length than the samples");
    }
    if (out.size() != static_cast<std::size_t>(binCount())) {
        throw std::invalid_argument("room for another number of magnitudes than the transform gives");
    }
    ThreadBuffers& buffers = threadBuffers();
    buffers.reserve(length_);
    float* input = buffers.input.get();
    const std::size_t count = samples.size();
    if (window.empty()) {
        for (std::size_t i = 0; i < count; ++i) input[i] = samples[i];
    } else {
        for (std::size_t i = 0; i < count; ++i) input[i] = samples[i] * window[i];
    }
    for (std::size_t i = count; i < static_cast<std::size_t>(length_); ++i) input[i] = 0;

    fftwf_execute_dft_r2c(plan_->plan, input, buffers.spectrum.get());

    const fftwf_complex* spectrum = buffers.spectrum.get();
    out[0] = 0;
    for (int j = 1; j < binCount(); ++j) {
        const float re = spectrum[j][0];
        const float im = spectrum[j][1];
        out[j] = 2 * std::sqrt(re * re + im * im);
    }
}

}  // namespace quarrow::dsp
