// The hands the recognition benchmark writes with. The Hershey single-stroke
// fonts give print, joined script and italic (and two hands the reader's
// tuning never used, a Roman print and a simpler script); handwriting-style
// outline fonts that Debian packages give hands that are no Hershey font at
// all: each glyph is drawn, thinned to its centre line and traced into pen
// strokes (outline_hand.cpp). Every hand writes through the same generator,
// with its slant, jitter, wobble and uneven letters drawn from a seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapp/handwriting/handwriting.h"

namespace bench {

struct Hand {
    std::string name;
    hostapp::HersheyFont font;
    hostapp::HandStyle style = hostapp::HandStyle::Print;
    std::vector<hostapp::HandStroke> Write(const std::string& text, double x, double y, double size,
                                           double variation, std::uint32_t seed) const;
};

// The hands named (all when names is empty): print, script, italic (tuned
// on), roman, scripts, dkg, breip, dancing (never tuned on). Exits with a
// message naming the hand whose font is missing.
std::vector<Hand> Hands(const std::vector<std::string>& names);

// A hand traced from an outline font file (TrueType or OpenType), in the
// Hershey font units the generator writes with.
hostapp::HersheyFont TraceOutlineFont(const std::string& path);

}  // namespace bench
