// The handwriting reader behind the recogniser objects: strokes in ink units
// (0.01 mm, y growing downwards) are split into lines by their own geometry,
// each line is drawn as a bitmap and read by Tesseract, and every recognised
// word is mapped back to the strokes that make it up.
//
// The engine lives in a library of its own, loaded on first use, so that the
// threading library Tesseract brings is started with the thread limit in
// force (see LoadRecognitionEngine).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace win::ink {

struct EnginePoint {
    long x = 0;
    long y = 0;
};
using EngineStroke = std::vector<EnginePoint>;

// What the recognised text may hold. Empty members leave the engine free.
struct EngineRestriction {
    std::string language = "eng";
    std::string whitelist;                 // characters allowed (UTF-8)
    std::vector<std::string> userWords;    // words to prefer
    std::vector<std::string> userPatterns; // Tesseract user patterns (\d, \c, \n, \p ...)
    bool singleCharacter = false;          // the whole ink is one character
};

struct EngineWord {
    std::string text;          // UTF-8
    std::vector<int> strokes;  // indexes into the strokes given, ascending
};

struct EngineLine {
    std::vector<EngineWord> words;
    std::vector<int> strokes;  // every stroke of the line, ascending
};

struct EngineResult {
    std::vector<EngineLine> lines;   // top to bottom
    std::vector<int> unrecognised;   // strokes that no word took (drawings)
};

class RecognitionEngine {
public:
    virtual ~RecognitionEngine() = default;
    // Readies a reader for the restriction (kept and reused for the same
    // language and word list). False, with why, when Tesseract cannot start.
    virtual bool Prepare(const EngineRestriction& restriction, std::string& why) = 0;
    // lineHeight: the typical size of a stroke in ink units (0 to measure it).
    virtual EngineResult Recognize(const std::vector<EngineStroke>& strokes, long lineHeight,
                                   const EngineRestriction& restriction) = 0;
};

// The process-wide engine, loaded on the first call; null, with why, when its
// library or Tesseract cannot be loaded.
RecognitionEngine* LoadRecognitionEngine(std::string& why);

}  // namespace win::ink

// The engine library's one entry point.
extern "C" win::ink::RecognitionEngine* ScribovaCreateRecognitionEngine();
