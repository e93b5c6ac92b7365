#include "Platform/Imaging/Blur.h"

#include "Platform/Imaging/GaussianBlur.h"
#include "Platform/Imaging/Scratch.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarrow::imaging {
namespace detail {

void gaussian(const cv::Mat& source, cv::Mat& destination, double sigma, Scratch& scratch) {
    constexpr double kLeast = 0.3;
    constexpr double kDirectUpTo = 4;
    constexpr double kLeftForTheReduced = 2;
    if (!(sigma >= kLeast)) {
        if (source.data != destination.data) source.copyTo(destination);
        return;
    }
    if (sigma <= kDirectUpTo) {
        cv::GaussianBlur(source, destination, {0, 0}, sigma, sigma, cv::BORDER_REPLICATE);
        return;
    }
    const double factor = std::exp2(std::floor(std::log2(sigma / kLeftForTheReduced)));
    const cv::Size reducedSize(static_cast<int>(std::ceil(source.cols / factor)),
                               static_cast<int>(std::ceil(source.rows / factor)));
    scratch.reduced.create(reducedSize, source.type());
    cv::resize(source, scratch.reduced, reducedSize, 0, 0, cv::INTER_AREA);
    // Area reduction is a box of one reduced pixel (variance 1/12), bilinear enlargement a tent of two
    // (variance 1/6).
    const double reducedSigma = std::sqrt(sigma * sigma / (factor * factor) - 1.0 / 12 - 1.0 / 6);
    cv::GaussianBlur(scratch.reduced, scratch.reducedBlurred, {0, 0}, reducedSigma, reducedSigma, cv::BORDER_REPLICATE);
    cv::resize(scratch.reducedBlurred, destination, source.size(), 0, 0, cv::INTER_LINEAR);
}

}  // namespace detail

namespace {

// destination = mean of 2ⁿ copies of source, copy j = source warped by step(j) where the steps compose:
// copy j is the product of the passes' moves for the bits of j. `firstMove` places copy 0.
template <typename MoveOfPass>
void meanOfMovedCopies(const cv::Mat& source, cv::Mat& destination, int passes, const Affine& firstMove,
                       MoveOfPass&& moveOfPass, detail::Scratch& scratch) {
    const auto warped = [](const cv::Mat& from, cv::Mat& to, const Affine& move) {
        // `move` maps a sample's place to where its value lands.
        const Affine map = Affine::translation(0.5, 0.5).then(move.inverted()).then(Affine::translation(-0.5, -0.5));
        const cv::Mat matrix = (cv::Mat_<double>(2, 3) << map.a, map.b, map.tx, map.c, map.d, map.ty);
        to.create(from.size(), from.type());
        cv::warpAffine(from, to, matrix, from.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    };
    cv::Mat& running = scratch.passA;
    cv::Mat& moved = scratch.passB;
    warped(source, running, firstMove);
    for (int pass = 0; pass < passes; ++pass) {
        warped(running, moved, moveOfPass(pass));
        cv::Mat& into = pass + 1 == passes ? destination : running;
        cv::addWeighted(running, 0.5, moved, 0.5, 0, into);
    }
}

int passesFor(double longest, double spacing, int most) {
    return std::clamp(static_cast<int>(std::ceil(std::log2(longest / spacing + 1))), 1, most);
}

}  // namespace

void gaussianBlur(const base::ConstPixelView& source, const base::PixelView& destination, double sigma,
                  Context& context) {
    detail::requireSameSize(source, destination, "Gaussian blur");
    if (source.width == 0 || source.height == 0) return;
    detail::run(context, "Gaussian blur", [&] {
        cv::Mat out = detail::matOf(destination);
        detail::gaussian(detail::matOf(source), out, sigma, context.scratch());
    });
}

void motionBlur(const base::ConstPixelView& source, const base::PixelView& destination, double radius, double degrees,
                Context& context) {
    detail::requireSameSize(source, destination, "motion blur");
    if (source.width == 0 || source.height == 0) return;
    detail::run(context, "motion blur", [&] {
        cv::Mat out = detail::matOf(destination);
        const double length = 2 * radius;
        if (!(length >= 0.5) || !std::isfinite(length) || !std::isfinite(degrees)) {
            if (source.data != destination.data) detail::matOf(source).copyTo(out);
            return;
        }
        constexpr int kMostPasses = 8;
        const int passes = passesFor(length, 1, kMostPasses);
        const double spacing = length / (std::exp2(passes) - 1);
        const double radians = degrees * std::numbers::pi / 180;
        // y points down: counter-clockwise as seen is negative y.
        const double dx = std::cos(radians), dy = -std::sin(radians);
        // A copy moved by −offset shows at p the source at p + offset.
        meanOfMovedCopies(
            detail::matOf(source), out, passes, Affine::translation(length / 2 * dx, length / 2 * dy),
            [&](int pass) {
                const double step = spacing * std::exp2(pass);
                return Affine::translation(-step * dx, -step * dy);
            },
            context.scratch());
    });
}

void zoomBlur(const base::ConstPixelView& source, const base::PixelView& destination, Point center, double amount,
              Context& context) {
    detail::requireSameSize(source, destination, "zoom blur");
    if (source.width == 0 || source.height == 0) return;
    detail::run(context, "zoom blur", [&] {
        cv::Mat out = detail::matOf(destination);
        const double reach = std::min(amount / 100, 0.99);
        const double farthest = std::max({std::hypot(center.x, center.y), std::hypot(source.width - center.x, center.y),
                                          std::hypot(center.x, source.height - center.y),
                                          std::hypot(source.width - center.x, source.height - center.y)});
        if (!(reach * farthest >= 0.5) || !std::isfinite(farthest)) {
            if (source.data != destination.data) detail::matOf(source).copyTo(out);
            return;
        }
        constexpr int kMostPasses = 7;
        constexpr double kSpacing = 2;
        const int passes = passesFor(reach * farthest, kSpacing, kMostPasses);
        const double copies = std::exp2(passes);
        // A copy scaled about the centre by 1/s shows at p the source at centre + (p − centre)·s.
        meanOfMovedCopies(
            detail::matOf(source), out, passes, Affine{},
            [&](int pass) {
                const double s = std::pow(1 - reach, std::exp2(pass) / (copies - 1));
                return Affine::scale(center, 1 / s);
            },
            context.scratch());
    });
}

}  // namespace quarrow::imaging
