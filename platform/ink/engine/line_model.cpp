#include "platform/ink/engine/line_model.h"

#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/text/utf.h"

namespace win::ink {
namespace {

constexpr const char* kNetworkFile = "ch_PP-OCRv4_rec_infer.onnx";
constexpr const char* kCharacterFile = "ppocr_keys_v1.txt";
// The network's output has one time step for this many input columns.
constexpr int kColumnsPerStep = 8;

// Characters beyond ASCII that a hand writing English writes.
const char* const kExtraSymbols[] = {"\u00A3", "\u20AC", "\u00A5", "\u00B0"};

// Typeset forms that stand for a plain character when handwritten.
const std::map<std::string, std::string>& PlainForms() {
    static const std::map<std::string, std::string> forms = {
        {"\u2018", "'"}, {"\u2019", "'"}, {"\u201C", "\""}, {"\u201D", "\""},
        {"\u2013", "-"}, {"\u2014", "-"}, {"\u2212", "-"}, {"\u00B7", "."}, {"\u3002", "."}};
    return forms;
}

// The ASCII character of a full-width form (U+FF01 to U+FF5E), or empty.
std::string FromFullWidth(const std::string& utf8) {
    const std::u32string code = utf::Utf8ToCodePoints(utf8);
    if (code.size() != 1 || code[0] < 0xFF01 || code[0] > 0xFF5E) return {};
    return std::string(1, char(code[0] - 0xFF01 + 0x21));
}

std::vector<std::string> ReadCharacters(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> characters;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        characters.push_back(line);
    }
    return characters;
}

class OnnxLineModel final : public LineModel {
public:
    OnnxLineModel(std::unique_ptr<Ort::Session> session, std::vector<int> classToSymbol, Alphabet alphabet)
        : session_(std::move(session)), classToSymbol_(std::move(classToSymbol)), alphabet_(std::move(alphabet)) {
        Ort::AllocatorWithDefaultOptions allocator;
        inputName_ = session_->GetInputNameAllocated(0, allocator).get();
        outputName_ = session_->GetOutputNameAllocated(0, allocator).get();
    }

    const Alphabet& Symbols() const override { return alphabet_; }
    int ColumnsPerStep() const override { return kColumnsPerStep; }

    StepProbabilities Read(const LineImage& image) override {
        StepProbabilities out;
        if (image.width <= 0 || image.height <= 0) return out;
        // The network reads colour in three planes scaled to -1 (black) .. 1
        // (white).
        const size_t plane = size_t(image.width) * size_t(image.height);
        std::vector<float> input(3 * plane);
        for (size_t i = 0; i < plane; ++i) input[i] = 1.0f - 2.0f * image.ink[i];
        std::copy_n(input.begin(), plane, input.begin() + long(plane));
        std::copy_n(input.begin(), plane, input.begin() + long(2 * plane));
        const int64_t shape[4] = {1, 3, image.height, image.width};
        try {
            const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeCPU);
            Ort::Value tensor = Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), shape, 4);
            const char* inputs[] = {inputName_.c_str()};
            const char* outputs[] = {outputName_.c_str()};
            std::vector<Ort::Value> result = session_->Run(Ort::RunOptions{nullptr}, inputs, &tensor, 1, outputs, 1);
            const std::vector<int64_t> dims = result[0].GetTensorTypeAndShapeInfo().GetShape();
            if (dims.size() != 3 || dims[2] != int64_t(classToSymbol_.size())) return out;
            Collect(result[0].GetTensorData<float>(), int(dims[1]), out);
        } catch (const Ort::Exception&) {
            return {};
        }
        return out;
    }

private:
    // Adds the network's classes up into the alphabet's symbols, and scales
    // each step to sum to 1 over them.
    void Collect(const float* classes, int steps, StepProbabilities& out) const {
        const int symbols = int(alphabet_.symbols.size());
        out.steps = steps, out.symbols = symbols;
        out.values.assign(size_t(steps) * size_t(symbols), 0.0f);
        const size_t count = classToSymbol_.size();
        for (int t = 0; t < steps; ++t) {
            const float* in = classes + size_t(t) * count;
            float* step = out.values.data() + size_t(t) * size_t(symbols);
            for (size_t k = 0; k < count; ++k)
                if (classToSymbol_[k] >= 0) step[classToSymbol_[k]] += in[k];
            float total = 0;
            for (int s = 0; s < symbols; ++s) total += step[s];
            if (total > 0)
                for (int s = 0; s < symbols; ++s) step[s] /= total;
        }
    }

    std::unique_ptr<Ort::Session> session_;
    std::vector<int> classToSymbol_;
    Alphabet alphabet_;
    std::string inputName_, outputName_;
};

Ort::Env& Environment() {
    static Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "scribova-reader");
    return env;
}

}  // namespace

int Alphabet::Find(const std::string& symbol) const {
    const auto found = std::find(symbols.begin(), symbols.end(), symbol);
    return found == symbols.end() ? -1 : int(found - symbols.begin());
}

std::vector<int> AlphabetIndexOf(const std::vector<std::string>& characters, Alphabet& alphabet) {
    alphabet.symbols = {""};  // the blank
    for (char c = 0x20; c < 0x7F; ++c) alphabet.symbols.push_back(std::string(1, c));
    for (const char* extra : kExtraSymbols) alphabet.symbols.push_back(extra);
    // Class 0 is the blank, then the characters, then the space.
    std::vector<int> index{0};
    for (const std::string& c : characters) {
        std::string plain = c;
        if (const auto form = PlainForms().find(c); form != PlainForms().end()) plain = form->second;
        else if (std::string ascii = FromFullWidth(c); !ascii.empty()) plain = ascii;
        index.push_back(plain.empty() ? -1 : alphabet.Find(plain));
    }
    index.push_back(alphabet.Find(" "));
    return index;
}

std::unique_ptr<LineModel> LineModel::Load(const std::string& folder, std::string& why) {
    const std::filesystem::path network = std::filesystem::path(folder) / kNetworkFile;
    const std::filesystem::path characterFile = std::filesystem::path(folder) / kCharacterFile;
    const std::vector<std::string> characters = ReadCharacters(characterFile);
    if (characters.empty()) {
        why = "cannot read the handwriting reader's characters " + characterFile.string();
        return nullptr;
    }
    Alphabet alphabet;
    std::vector<int> classToSymbol = AlphabetIndexOf(characters, alphabet);
    try {
        Ort::SessionOptions options;
        // One thread: recognition runs beside the host's own work, and on a
        // machine of few cores more threads only contend.
        options.SetIntraOpNumThreads(1);
        options.SetInterOpNumThreads(1);
        options.SetExecutionMode(ExecutionMode::ORT_SEQUENTIAL);
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        options.AddConfigEntry("session.intra_op.allow_spinning", "0");
        // Lines differ in width: a memory plan for one width does not fit
        // the next. The arena stays: without it every line's buffers are
        // mapped and unmapped again, which cost more than the reading.
        options.DisableMemPattern();
        auto session = std::make_unique<Ort::Session>(Environment(), network.c_str(), options);
        return std::make_unique<OnnxLineModel>(std::move(session), std::move(classToSymbol), std::move(alphabet));
    } catch (const Ort::Exception& e) {
        why = "cannot load the handwriting network " + network.string() + ": " + e.what();
        return nullptr;
    }
}

}  // namespace win::ink
