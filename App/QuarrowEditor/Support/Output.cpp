#include "Support/Output.h"

#include <cstdio>
#include <string>

namespace quarrow::app {

void StandardOutput::line(std::string_view text) {
    // One write per line, so that a line never interleaves with another writer's.
    std::string whole(text);
    whole += '\n';
    std::fwrite(whole.data(), 1, whole.size(), stdout);
}

void StandardOutput::flush() { std::fflush(stdout); }

}  // namespace quarrow::app
