// The host's word lists: reading order, word attributes, character byte
// positions and quads in user space, on upright and rotated pages; finding a
// phrase in them as a find box does (case and runs of blanks ignored, line
// ends read as spaces, hyphenated words whole).
#include <gtest/gtest.h>

#include <string>

#include "hostapp/pdf/model.h"
#include "hostapp/text/find_text.h"
#include "hostapp/text/text_services.h"
#include "run_host.h"

namespace {

using hostapp::text::PageText;
using hostapp::text::Quad;
using hostapp::text::TextWord;

// An open document for the length of a test.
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

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

struct Box {
    double left, bottom, right, top;
};
Box BoxOf(const Quad& q) {
    Box b{1e9, 1e9, -1e9, -1e9};
    for (const ASFixedPoint& p : q) {
        b.left = std::min(b.left, FixedToFloat(p.h));
        b.right = std::max(b.right, FixedToFloat(p.h));
        b.bottom = std::min(b.bottom, FixedToFloat(p.v));
        b.top = std::max(b.top, FixedToFloat(p.v));
    }
    return b;
}

TEST(PageText, WordsComeInReadingOrderWithSpaceAndLineFlags) {
    OpenDoc doc("highlight_text.pdf");
    const PageText text = hostapp::text::LoadPageText(doc.get(), 0);
    ASSERT_GE(text.words.size(), 10u);
    EXPECT_EQ(Narrow(text.words[0].text), "The");
    EXPECT_EQ(Narrow(text.words[1].text), "cat");
    EXPECT_EQ(Narrow(text.words[7].text), "(cat)");
    EXPECT_TRUE(text.words[0].attrs & hostapp::text::kWordHasSpaceAfter);
    EXPECT_FALSE(text.words[0].attrs & hostapp::text::kWordLastOnLine);
    // "York." ends the first line; "Version" begins the second.
    EXPECT_EQ(Narrow(text.words[10].text), "York.");
    EXPECT_TRUE(text.words[10].attrs & hostapp::text::kWordLastOnLine);
    EXPECT_FALSE(text.words[10].attrs & hostapp::text::kWordHasSpaceAfter);
    EXPECT_EQ(Narrow(text.words[11].text), "Version");
}

TEST(PageText, CharactersHaveTwoBytesPerUnitAndQuadsOnTheirBaseline) {
    OpenDoc doc("highlight_text.pdf");
    const PageText text = hostapp::text::LoadPageText(doc.get(), 0);
    const TextWord& the = text.words[0];
    ASSERT_EQ(the.chars.size(), 3u);
    EXPECT_EQ(the.byteCount, 6);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(the.chars[i].byteOffset, static_cast<ASInt32>(2 * i));
        EXPECT_EQ(the.chars[i].encFlags, 0);
        EXPECT_EQ(the.CharAt(static_cast<ASInt32>(2 * i)), &the.chars[i]);
    }
    EXPECT_EQ(the.CharAt(1), nullptr);
    // Drawn at (72, 700) in 12-point Helvetica: the quad is in user space, y up.
    const Quad q = the.UserQuad(the.chars[0]);
    const Box t = BoxOf(q);
    EXPECT_NEAR(t.left, 72.0, 0.5);
    EXPECT_LT(t.bottom, 700.0);
    EXPECT_GT(t.top, 708.0);
    EXPECT_LT(t.top, 714.0);
    // Upper corners above lower ones.
    EXPECT_GT(q[0].v, q[2].v);
    EXPECT_LT(q[0].h, q[1].h);
}

TEST(PageText, LineQuadsOfOneLineShareTheirTopAndBottom) {
    OpenDoc doc("highlight_text.pdf");
    const PageText text = hostapp::text::LoadPageText(doc.get(), 0);
    const Quad first = text.words[0].LineQuad(text.words[0].chars[0]);
    for (size_t w = 0; w <= 10; ++w)
        for (const auto& c : text.words[w].chars) {
            const Quad line = text.words[w].LineQuad(c);
            EXPECT_EQ(line[0].v, first[0].v);
            EXPECT_EQ(line[2].v, first[2].v);
        }
}

TEST(PageText, RotatedPageQuadsAreMappedBackToUserSpace) {
    OpenDoc doc("highlight_text.pdf");
    // Page 3 carries /Rotate 90; its text was drawn at (72, 700) all the same.
    const PageText text = hostapp::text::LoadPageText(doc.get(), 2);
    ASSERT_FALSE(text.words.empty());
    EXPECT_EQ(Narrow(text.words[0].text), "Rotated");
    const Box r = BoxOf(text.words[0].UserQuad(text.words[0].chars[0]));
    EXPECT_NEAR(r.left, 72.0, 0.5);
    EXPECT_LT(r.bottom, 700.0);
    EXPECT_GT(r.top, 708.0);
    // Along the text means along user-space x, whatever the page's rotation.
    const Box o = BoxOf(text.words[0].UserQuad(text.words[0].chars[1]));
    EXPECT_GT(o.left, r.left);
}

TEST(PageText, RealRotatedPagesKeepEveryQuadOnTheirPage) {
    // coollist.pdf mixes /Rotate 0 and 90; poster2.pdf has /Rotate 270 with
    // giant glyphs clipped at the page edge. A page transform applied the
    // wrong way round puts boxes off the page.
    for (const char* name : {"coollist.pdf", "poster2.pdf"}) {
        OpenDoc doc(name);
        PDDocRec_& rec = hostapp::pdf::CheckDoc(doc.get());
        const int pages = hostapp::pdf::PageCount(rec);
        int checked = 0;
        for (int p = 0; p < pages; ++p) {
            const fz_rect media = hostapp::pdf::PageMediaBox(hostapp::pdf::CheckPage(hostapp::pdf::WrapPage(rec, hostapp::pdf::PageObject(rec, p))));
            const PageText text = hostapp::text::LoadPageText(doc.get(), p);
            for (const TextWord& w : text.words)
                for (const auto& c : w.chars) {
                    const Box b = BoxOf(w.UserQuad(c));
                    // Some glyphs of the poster run over the page edge; none may lie wholly off it.
                    EXPECT_LT(b.left, media.x1) << name << " page " << p;
                    EXPECT_GT(b.right, media.x0) << name << " page " << p;
                    EXPECT_LT(b.bottom, media.y1) << name << " page " << p;
                    EXPECT_GT(b.top, media.y0) << name << " page " << p;
                    ++checked;
                }
        }
        EXPECT_GT(checked, 0) << name;
    }
}

TEST(PageText, MissingPageRaises) {
    OpenDoc doc("highlight_text.pdf");
    try {
        hostapp::text::LoadPageText(doc.get(), 3);
        FAIL() << "no error";
    } catch (const sdk::HostError& e) {
        EXPECT_EQ(e.code, pdErrBadPageNumber);
    }
}

double Top(const hostapp::text::Quad& q) { return FixedToFloat(q[0].v); }

TEST(FindText, ThePhraseIsFoldedAndItsBlanksMadeOne) {
    EXPECT_EQ(hostapp::text::FindablePhrase(u"  Polariton \t LOWER\n"), u"polariton lower");
    EXPECT_EQ(hostapp::text::FindablePhrase(u"\u00C9T\u00C9 \u0394"), u"\u00E9t\u00E9 \u03B4");
    EXPECT_EQ(hostapp::text::FindablePhrase(u" \t "), u"");
}

TEST(FindText, OccurrencesAreCountedWhateverTheirCaseAndFoundAcrossLineEnds) {
    OpenDoc doc("elstest-5p.pdf");
    // pdftotext finds "polariton" 14 times on page 1, in any case.
    EXPECT_EQ(hostapp::text::CountOnPage(doc.get(), 0, hostapp::text::FindablePhrase(u"POLARITON")), 14);
    EXPECT_EQ(hostapp::text::CountOnPage(doc.get(), 0, hostapp::text::FindablePhrase(u"no such words here")), 0);
    // "The polariton lower / branch has" runs over a line end (the abstract;
    // the introduction says it again).
    const auto found = hostapp::text::FindOnPage(doc.get(), 0, hostapp::text::FindablePhrase(u"polariton  LOWER branch"));
    ASSERT_EQ(found.size(), 2u);
    const auto& quads = found[0];
    EXPECT_EQ(quads.size(), std::u16string(u"polaritonlowerbranch").size());
    EXPECT_GT(Top(quads.front()) - Top(quads.back()), 5) << "the last word is on the next line down";
    // The same counted again comes from the kept text, and agrees.
    EXPECT_EQ(hostapp::text::CountOnPage(doc.get(), 0, hostapp::text::FindablePhrase(u"polariton lower branch")), 2);
    EXPECT_THROW(hostapp::text::CountOnPage(doc.get(), 9, u"x"), sdk::HostError);
    // Page 2 breaks "po-/lariton", "polari-/tons" and "de-/fine" over line
    // ends: pdftotext joins them too, and finds "polariton" 17 times there.
    EXPECT_EQ(hostapp::text::CountOnPage(doc.get(), 1, hostapp::text::FindablePhrase(u"polariton")), 17);
    EXPECT_EQ(hostapp::text::CountOnPage(doc.get(), 1, hostapp::text::FindablePhrase(u"we define the")), 1);
}

}  // namespace
