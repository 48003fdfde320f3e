// The neural line recogniser: a text-line recognition network (CTC output)
// run with ONNX Runtime on one thread. It reads a line image and answers,
// for each time step, the probability of each symbol of the reader's
// alphabet: the CTC blank, and the characters a hand writes in English
// text (printable ASCII and a few signs). The network knows many more
// characters (Chinese among them); those a hand writing English does not
// write are left out, and their typeset and full-width forms count for the
// plain character.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ink/engine/line_image.h"

namespace win::ink {

// The reader's alphabet: symbol 0 is the CTC blank, then UTF-8 characters.
struct Alphabet {
    std::vector<std::string> symbols;
    int Find(const std::string& symbol) const;  // -1 when absent
};

// Per time step, a probability for each symbol of the alphabet (summing to 1).
struct StepProbabilities {
    int steps = 0, symbols = 0;
    std::vector<float> values;  // step by step
    const float* Step(int t) const { return values.data() + size_t(t) * size_t(symbols); }
    float At(int t, int symbol) const { return Step(t)[symbol]; }
};

class LineModel {
public:
    // Loads the network and its character list from folder. Null, with why,
    // when they cannot be read.
    static std::unique_ptr<LineModel> Load(const std::string& folder, std::string& why);
    virtual ~LineModel() = default;
    virtual const Alphabet& Symbols() const = 0;
    // Image columns per time step of the output.
    virtual int ColumnsPerStep() const = 0;
    // Reads one line; empty probabilities when the runtime fails.
    virtual StepProbabilities Read(const LineImage& image) = 0;
};

// Which alphabet symbol each of the network's characters counts for (-1: none).
// characters: the network's character list, in its order (its class k + 1).
std::vector<int> AlphabetIndexOf(const std::vector<std::string>& characters, Alphabet& alphabet);

}  // namespace win::ink
