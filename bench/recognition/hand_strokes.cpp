// The strokes one of the benchmark's hands writes a phrase with, for tools
// that write them through another way in (bench/recognition/record_ink.mjs
// draws them with real pointer input in the browser front end).
//
// usage: hand_strokes HAND [--size PT] [--seed N] [--variation V] < PHRASES
// Reads one phrase a line and prints one JSON object a line:
//   {"text": "...", "width": W, "strokes": [[[x, y], ...], ...]}
// in page points, the baseline starting at (0, 0), y up; width is how far
// the ink reaches to the right. Phrase k (from 0) is written with seed
// N * 1000 + k, as the benchmark seeds its lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench/recognition/hands.h"
#include "platform/ui/json.h"

namespace {

double Hundredths(double v) { return std::round(v * 100) / 100; }

ui::Json PhraseJson(const bench::Hand& hand, const std::string& text, double size, double variation,
                    std::uint32_t seed) {
    ui::Json strokes = ui::Json::array();
    double width = 0;
    for (const hostapp::HandStroke& s : hand.Write(text, 0, 0, size, variation, seed)) {
        ui::Json points = ui::Json::array();
        for (const hostapp::HandPoint& p : s) {
            points.push_back({Hundredths(p.x), Hundredths(p.y)});
            width = std::max(width, p.x);
        }
        strokes.push_back(std::move(points));
    }
    return {{"text", text}, {"width", Hundredths(width)}, {"strokes", std::move(strokes)}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s HAND [--size PT] [--seed N] [--variation V] < PHRASES\n", argv[0]);
        return 2;
    }
    double size = 18, variation = 1;
    std::uint32_t seed = 1;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s wants a value\n", arg.c_str());
            return 2;
        }
        if (arg == "--size") size = std::atof(argv[++i]);
        else if (arg == "--seed") seed = std::uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--variation") variation = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (!(size > 0)) {
        std::fprintf(stderr, "--size wants a positive number of points\n");
        return 2;
    }
    const std::vector<bench::Hand> hands = bench::Hands({argv[1]});
    if (hands.empty()) {
        std::fprintf(stderr, "no hand named %s\n", argv[1]);
        return 2;
    }
    std::uint32_t k = 0;
    for (std::string line; std::getline(std::cin, line); ++k) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::puts(ui::JsonText(PhraseJson(hands[0], line, size, variation, seed * 1000 + k)).c_str());
    }
    return 0;
}
