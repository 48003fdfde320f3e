// The handwriting reader on ink no hand writes: it must answer without
// taking the machine's memory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/ink/recognition_engine.h"

namespace {

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Thirty small dashes spread across a poster-sized page, and one stroke down
// the whole page through their row: one line 0.9 m wide and 3.6 m high whose
// typical stroke is 1 mm. Drawn at the dashes' size it took 2.2 GB.
TEST(ReaderLimits, ALineSpanningAPosterSizedPageIsDrawnSmaller) {
    std::string why;
    win::ink::RecognitionEngine* engine = win::ink::LoadRecognitionEngine(why);
    ASSERT_NE(engine, nullptr) << why;
    ASSERT_TRUE(engine->Prepare({}, why)) << why;
    std::vector<win::ink::EngineStroke> strokes;
    for (long i = 0; i < 30; ++i) strokes.push_back({{1000 + i * 3000, 180000}, {1050 + i * 3000, 180100}});
    strokes.push_back({{5000, 0}, {5000, 360000}});
    const long before = PeakResidentKb();
    const win::ink::EngineResult result = engine->Recognize(strokes, {}, {});
    const long grown = PeakResidentKb() - before;
    size_t accounted = result.unrecognised.size();
    for (const auto& line : result.lines) accounted += line.strokes.size();
    EXPECT_EQ(accounted, strokes.size()) << "every stroke is in a line or left unrecognised";
    EXPECT_LT(grown, 600 * 1024) << "peak memory grew by " << grown / 1024 << " MB";
}

}  // namespace
