// The handwriting reader behind the recogniser objects: strokes in the
// caller's ink units (y growing downwards; the caller says how many make a
// millimetre) are split into lines by their own geometry, whatever their
// slope; each line is straightened, drawn and read by a neural line
// recogniser, whose output is decoded against a lexicon; every recognised
// word is mapped back to the strokes that make it up.
//
// The engine lives in a library of its own, loaded on first use (see
// LoadRecognitionEngine), so that a process that never reads handwriting
// never loads the runtime and the network.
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

// Ink units per millimetre of ink that has not said otherwise: 0.01 mm.
inline constexpr double kDefaultInkUnitsPerMm = 100.0;

// The size of the ink the engine is given.
struct EngineInkScale {
    double unitsPerMm = kDefaultInkUnitsPerMm;
    long lineHeight = 0;  // the typical size of a stroke in ink units (0: measure it)
};

// What the recognised text may hold. Empty members leave the engine free.
struct EngineRestriction {
    std::string language = "eng";
    std::string whitelist;                 // characters allowed (UTF-8); empty: any
    std::vector<std::string> userWords;    // words to prefer
    bool userWordsOnly = false;            // only userWords (and numbers when allowed)
    std::vector<std::string> patterns;     // forms a token must take (see decoder/token_patterns.h); empty: any
    bool singleCharacter = false;          // the whole ink is one character
    bool noLexicon = false;                // read letter by letter, without the word list's weights
};

// One reading of a word and how likely the reader finds it.
struct EngineAlternate {
    std::string text;
    double probability = 0;  // among the alternates given, which sum to at most 1
};

struct EngineWord {
    std::string text;                        // UTF-8; the best of the alternates
    std::vector<int> strokes;                // indexes into the strokes given, ascending
    std::vector<EngineAlternate> alternates; // best first, the text itself first
    double confidence = 0;                   // the best alternate's probability
};

struct EngineLine {
    std::vector<EngineWord> words;
    std::vector<int> strokes;  // every stroke of the line, ascending
    double slopeDegrees = 0;   // of its baseline, positive rising to the right
};

struct EngineResult {
    std::vector<EngineLine> lines;   // top to bottom
    std::vector<int> unrecognised;   // strokes that no word took (drawings)
};

class RecognitionEngine {
public:
    virtual ~RecognitionEngine() = default;
    // Readies the reader (its network and lexicon, loaded once). False, with
    // why, when they cannot be loaded.
    virtual bool Prepare(const EngineRestriction& restriction, std::string& why) = 0;
    virtual EngineResult Recognize(const std::vector<EngineStroke>& strokes, const EngineInkScale& scale,
                                   const EngineRestriction& restriction) = 0;
};

// The process-wide engine, loaded on the first call; null, with why, when its
// library or what it reads with cannot be loaded.
RecognitionEngine* LoadRecognitionEngine(std::string& why);

}  // namespace win::ink

// The engine library's one entry point.
extern "C" win::ink::RecognitionEngine* ScribovaCreateRecognitionEngine();
