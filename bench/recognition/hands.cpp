/*
 * Builds the benchmark's hands from a fixed table of font files. Hands keeps the rows whose names
 * were asked for, loads each font as a Hershey single-stroke file or by tracing an outline font,
 * and pairs it with the row's style. Hand::Write turns text into strokes through the shared
 * generator, densifying each stroke. A font that fails to load ends the process instead of
 * shortening the list.
 */
#include "bench/recognition/hands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace bench {
namespace {

struct HandSource {
    const char* name;
    const char* path;
    bool outline;
    hostapp::HandStyle style;
};

// Table order sets the order Hands returns, whatever order the names came in; outline marks rows
// traced by TraceOutlineFont.
constexpr HandSource kHands[] = {
    {"print", "/usr/share/hershey-fonts/futural.jhf", false, hostapp::HandStyle::Print},
    {"script", "/usr/share/hershey-fonts/cursive.jhf", false, hostapp::HandStyle::Script},
    {"italic", "/usr/share/hershey-fonts/timesi.jhf", false, hostapp::HandStyle::Print},
    {"roman", "/usr/share/hershey-fonts/rowmans.jhf", false, hostapp::HandStyle::Print},
    {"scripts", "/usr/share/hershey-fonts/scripts.jhf", false, hostapp::HandStyle::Script},
    {"dkg", "/usr/share/fonts/truetype/fifthhorseman/dkg.ttf", true, hostapp::HandStyle::Print},
    {"breip", "/usr/share/fonts/truetype/breip/Breip.ttf", true, hostapp::HandStyle::Print},
    {"dancing", "/usr/share/fonts/opentype/dancingscript/DancingScript-Regular.otf", true, hostapp::HandStyle::Script},
};

}  // namespace

std::vector<hostapp::HandStroke> Hand::Write(const std::string& text, double x, double y, double size,
                                             double variation, std::uint32_t seed) const {
    hostapp::HandwritingOptions options;
    options.size = size;
    options.style = style;
    options.seed = seed;
    options.variation = variation;
    std::vector<hostapp::HandStroke> strokes;
    // Each byte of text becomes its own code point, so only single-byte text maps to the
    // characters meant.
    for (const hostapp::HandStroke& s :
         hostapp::WriteText(font, std::u32string(text.begin(), text.end()), x, y, options))
        strokes.push_back(hostapp::Densify(s, 1.0));
    return strokes;
}

std::vector<Hand> Hands(const std::vector<std::string>& names) {
    std::vector<Hand> hands;
    for (const HandSource& source : kHands) {
        // Names with no row here are skipped silently, so an unknown name gives a shorter or empty
        // list.
        if (!names.empty() && std::find(names.begin(), names.end(), source.name) == names.end()) continue;
        try {
            hands.push_back({source.name,
                             source.outline ? TraceOutlineFont(source.path) : hostapp::LoadHersheyFont(source.path),
                             source.style});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "hand %s: %s (scripts/setup.sh installs its font)\n", source.name, e.what());
            std::exit(1);
        }
    }
    return hands;
}

}  // namespace bench
