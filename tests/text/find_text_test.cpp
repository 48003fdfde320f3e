// Finding a phrase as a viewer's find box does: case and runs of blanks
// ignored, line ends reading as spaces; where each occurrence lies.
#include <gtest/gtest.h>

#include <string>

#include "hostapp/pdf/model.h"
#include "hostapp/text/find_text.h"
#include "run_host.h"

namespace {

using hostapp::text::CountOnPage;
using hostapp::text::FindablePhrase;
using hostapp::text::FindOnPage;

class OpenDoc {
public:
    explicit OpenDoc(const std::string& fixture) : doc_(hostapp::pdf::OpenDocument(scribova::test::FixturePath(fixture))) {}
    ~OpenDoc() { hostapp::pdf::CloseDocument(doc_); }
    OpenDoc(const OpenDoc&) = delete;
    OpenDoc& operator=(const OpenDoc&) = delete;
    PDDoc get() const { return doc_; }

private:
    PDDoc doc_;
};

double Top(const hostapp::text::Quad& q) { return FixedToFloat(q[0].v); }

}  // namespace

TEST(FindText, ThePhraseIsFoldedAndItsBlanksMadeOne) {
    EXPECT_EQ(FindablePhrase(u"  Polariton \t LOWER\n"), u"polariton lower");
    EXPECT_EQ(FindablePhrase(u"\u00C9T\u00C9 \u0394"), u"\u00E9t\u00E9 \u03B4");
    EXPECT_EQ(FindablePhrase(u" \t "), u"");
}

TEST(FindText, OccurrencesAreCountedWhateverTheirCaseAndFoundAcrossLineEnds) {
    OpenDoc doc("elstest-5p.pdf");
    // pdftotext finds "polariton" 14 times on page 1, in any case.
    EXPECT_EQ(CountOnPage(doc.get(), 0, FindablePhrase(u"POLARITON")), 14);
    EXPECT_EQ(CountOnPage(doc.get(), 0, FindablePhrase(u"no such words here")), 0);
    // "The polariton lower / branch has" runs over a line end (the abstract;
    // the introduction says it again).
    const auto found = FindOnPage(doc.get(), 0, FindablePhrase(u"polariton  LOWER branch"));
    ASSERT_EQ(found.size(), 2u);
    const auto& quads = found[0];
    EXPECT_EQ(quads.size(), std::u16string(u"polaritonlowerbranch").size());
    EXPECT_GT(Top(quads.front()) - Top(quads.back()), 5) << "the last word is on the next line down";
    // The same counted again comes from the kept text, and agrees.
    EXPECT_EQ(CountOnPage(doc.get(), 0, FindablePhrase(u"polariton lower branch")), 2);
    EXPECT_THROW(CountOnPage(doc.get(), 9, u"x"), sdk::HostError);
    // Page 2 breaks "po-/lariton", "polari-/tons" and "de-/fine" over line
    // ends: pdftotext joins them too, and finds "polariton" 17 times there.
    EXPECT_EQ(CountOnPage(doc.get(), 1, FindablePhrase(u"polariton")), 17);
    EXPECT_EQ(CountOnPage(doc.get(), 1, FindablePhrase(u"we define the")), 1);
}
