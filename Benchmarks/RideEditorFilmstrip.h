#pragma once

// The trim strip's filmstrip: how soon the first and the last thumbnail of an 800-point strip over a whole
// ride arrive on the GUI thread. Part of bench-ride-editor; needs a QCoreApplication.

#include <memory>

namespace quarrow {
class Ride;
}

namespace quarrow::bench {

struct FilmstripFigures {
    int tiles = 0;
    double firstMs = 0;
    double allMs = 0;
};

/// Measures a fresh cache of `ride`'s strip three times and prints the median as
/// "filmstrip tiles=<n> first_ms=<n> all_ms=<n>".
FilmstripFigures benchFilmstrip(const std::shared_ptr<const Ride>& ride);

/// `benchFilmstrip` of an hour of 1080p footage, made once per fixture cache.
FilmstripFigures benchFilmstrip();

}  // namespace quarrow::bench
