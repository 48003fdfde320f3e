// The handwriting reader: lines found from the strokes, each drawn level
// and read by the neural line recogniser, its output decoded against the
// lexicon under the recogniser's restriction, and each word tied to its
// strokes.
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/ink/engine/beam_decoder.h"
#include "platform/ink/engine/ink_geometry.h"
#include "platform/ink/engine/letter_case.h"
#include "platform/ink/engine/lexicon.h"
#include "platform/ink/engine/line_finder.h"
#include "platform/ink/engine/line_image.h"
#include "platform/ink/engine/line_model.h"
#include "platform/ink/engine/word_choice.h"
#include "platform/ink/engine/word_strokes.h"
#include "platform/ink/recognition_engine.h"

namespace win::ink {
namespace {

constexpr const char* kReaderFolder = "scribova-reader";
constexpr const char* kWordFile = "words.txt";

// The folder the build installs the network and the word list in, beside
// this library; SCRIBOVA_READER_DIR names another.
std::filesystem::path ReaderFolder() {
    if (const char* folder = std::getenv("SCRIBOVA_READER_DIR")) return folder;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ReaderFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    return std::filesystem::path(info.dli_fname).parent_path() / kReaderFolder;
}

bool HasLetterOrDigit(const std::string& utf8) {
    // Bytes from 0x80 belong to characters beyond ASCII: signs such as the
    // pound count as text.
    return std::any_of(utf8.begin(), utf8.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80); });
}

// The one character the steps most likely hold, of those allowed.
std::string BestSingleCharacter(const StepProbabilities& steps, const Alphabet& alphabet, const TokenScorer& scorer) {
    std::string best;
    double bestScore = -INFINITY;
    for (size_t s = 1; s < alphabet.symbols.size(); ++s) {
        if (alphabet.symbols[s] == " " || !scorer.Allows(alphabet.symbols[s])) continue;
        const double score = SpellingLogProbability(steps, 0, steps.steps, SymbolText(1, char(s)));
        if (score > bestScore) bestScore = score, best = alphabet.symbols[s];
    }
    return best;
}

class NeuralEngine final : public RecognitionEngine {
public:
    bool Prepare(const EngineRestriction&, std::string& why) override {
        std::lock_guard lock(mutex_);
        return Load(why);
    }

    EngineResult Recognize(const std::vector<EngineStroke>& strokes, const EngineInkScale& scale,
                           const EngineRestriction& restriction) override {
        std::lock_guard lock(mutex_);
        EngineResult result;
        std::vector<int> usable;
        for (size_t i = 0; i < strokes.size(); ++i)
            if (!strokes[i].empty()) usable.push_back(int(i));
        std::string why;
        if (!Load(why) || usable.empty()) {
            result.unrecognised = usable;
            return result;
        }
        std::vector<Box> boxes(strokes.size());
        for (int i : usable) boxes[size_t(i)] = BoundsOf(strokes[size_t(i)]);
        const TokenScorer scorer(&lexicon_, restriction);
        const double unitsPerMm = scale.unitsPerMm > 0 ? scale.unitsPerMm : kDefaultInkUnitsPerMm;
        for (const FoundLine& line : FindLines(strokes, boxes, usable))
            ReadLine(strokes, line, restriction, scorer, unitsPerMm, result);
        std::sort(result.unrecognised.begin(), result.unrecognised.end());
        return result;
    }

private:
    bool Load(std::string& why) {
        if (model_) return true;
        if (!failure_.empty()) {
            why = failure_;
            return false;
        }
        const std::filesystem::path folder = ReaderFolder();
        model_ = LineModel::Load(folder.string(), failure_);
        if (model_ && !lexicon_.Load((folder / kWordFile).string(), failure_)) model_.reset();
        why = failure_;
        return model_ != nullptr;
    }

    void ReadLine(const std::vector<EngineStroke>& strokes, const FoundLine& line, const EngineRestriction& restriction,
                  const TokenScorer& scorer, double unitsPerMm, EngineResult& result) {
        const LineImage image = DrawLine(strokes, line, drawing_);
        const StepProbabilities steps = model_->Read(image);
        const Alphabet& alphabet = model_->Symbols();
        std::vector<PlacedWord> placed;
        const double columns = model_->ColumnsPerStep();
        if (steps.steps > 0 && restriction.singleCharacter) {
            const std::string c = BestSingleCharacter(steps, alphabet, scorer);
            if (!c.empty()) placed.push_back({{c, {}, {{c, 1.0}}, 1.0}, 0, double(image.width)});
        } else if (steps.steps > 0) {
            const SymbolText text = DecodeLine(steps, alphabet, scorer);
            for (ReadWord& w : ChooseWords(steps, alphabet, scorer, &lexicon_, text)) {
                placed.push_back({{std::move(w.text), {}, std::move(w.alternates), w.confidence},
                                  w.firstStep * columns, (w.lastStep + 1) * columns});
            }
        }
        // A lone token of letters whose case only their size tells.
        if (placed.size() == 1 && OnlySizeTellsCase(placed.front().word.text)) {
            EngineWord& word = placed.front().word;
            word.text = CaseBySize(word.text, line.letterHeight / unitsPerMm);
            // The best alternate becomes the size's case; the same spelling
            // further down the list goes.
            word.alternates.front().text = word.text;
            for (size_t k = word.alternates.size(); k-- > 1;)
                if (word.alternates[k].text == word.text) word.alternates.erase(word.alternates.begin() + long(k));
        }
        // Ink read as marks alone, without a letter or a digit, is a drawing.
        if (std::none_of(placed.begin(), placed.end(), [](const PlacedWord& w) { return HasLetterOrDigit(w.word.text); })) {
            result.unrecognised.insert(result.unrecognised.end(), line.strokes.begin(), line.strokes.end());
            return;
        }
        EngineLine read;
        read.words = TieWordsToStrokes(std::move(placed), line.strokes, image.pointColumns);
        read.strokes = line.strokes;
        read.slopeDegrees = -std::atan(line.slope) * 180 / M_PI;
        result.lines.push_back(std::move(read));
    }

    std::mutex mutex_;
    std::unique_ptr<LineModel> model_;
    Lexicon lexicon_;
    std::string failure_;
    LineDrawing drawing_;
};

}  // namespace
}  // namespace win::ink

extern "C" __attribute__((visibility("default"))) win::ink::RecognitionEngine* ScribovaCreateRecognitionEngine() {
    return new (std::nothrow) win::ink::NeuralEngine;
}
