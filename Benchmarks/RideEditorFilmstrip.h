#pragma once

// The trim strip's filmstrip: how soon the first and the last thumbnail of an 800-point strip over a whole
// hour-long ride arrive on the GUI thread. Part of bench-ride-editor; needs a QCoreApplication.

namespace quarrow::bench {

struct FilmstripFigures {
    int tiles = 0;
    double firstMs = 0;
    double allMs = 0;
};

/// Makes the hour of footage once per build tree, measures a fresh cache three times and prints the median
/// as "filmstrip tiles=<n> first_ms=<n> all_ms=<n>".
FilmstripFigures benchFilmstrip();

}  // namespace quarrow::bench
