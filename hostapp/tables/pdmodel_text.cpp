// The "PDModel" entries of the word finder: per page, the words in reading
// order with their text, attributes, character byte positions, encoding
// flags and character quads in user space.
#include <algorithm>
#include <cstring>
#include <memory>

#include "hostapp/tables/impl.h"
#include "hostapp/text/text_services.h"
#include "sdk/text.h"

namespace {

PDWordFinderRec_& CheckFinder(PDWordFinder finder) {
    // Only null is rejected; nothing here checks that the pointer came from
    // PDDocCreateWordFinderUCS.
    if (finder == nullptr) ASRaise(genErrBadParm);
    return *finder;
}

const hostapp::text::TextWord& CheckWord(PDWord word) {
    if (word == nullptr) ASRaise(genErrBadParm);
    // A PDWord is the address of a word inside its finder's current list. It becomes invalid once
    // that list is replaced or released.
    return *reinterpret_cast<const hostapp::text::TextWord*>(word);
}

}  // namespace

namespace hostimpl {

PDWordFinder PDDocCreateWordFinderUCS(PDDoc doc, ASInt16 algVersion, ASUns16 readingFlags) {
    // Every algorithm version and reading flag gives words in reading order.
    (void)algVersion;
    (void)readingFlags;
    if (doc == nullptr) ASRaise(genErrBadParm);
    auto finder = std::make_unique<PDWordFinderRec_>();
    finder->doc = doc;
    // Ownership passes to the caller, and PDWordFinderDestroy deletes it.
    return finder.release();
}

void PDWordFinderDestroy(PDWordFinder finder) { delete finder; }

ASInt32 PDWordFinderAcquireWordList(PDWordFinder finder, ASInt32 pageNum) {
    PDWordFinderRec_& f = CheckFinder(finder);
    // A new list replaces the previous one, so any PDWord taken from the earlier page is no longer
    // valid.
    f.words = hostapp::text::LoadPageText(f.doc, pageNum);
    f.page = pageNum;
    return static_cast<ASInt32>(f.words.words.size());
}

PDWord PDWordFinderGetNthWord(PDWordFinder finder, ASInt32 n) {
    PDWordFinderRec_& f = CheckFinder(finder);
    // Gives null rather than raising when no list is held (page below 0) or n is out of range.
    if (f.page < 0 || n < 0 || static_cast<size_t>(n) >= f.words.words.size()) return nullptr;
    return reinterpret_cast<PDWord>(&f.words.words[static_cast<size_t>(n)]);
}

void PDWordFinderReleaseWordList(PDWordFinder finder, ASInt32 pageNum) {
    PDWordFinderRec_& f = CheckFinder(finder);
    // A release for any page but the one held is ignored.
    if (f.page != pageNum) return;
    f.words = {};
    f.page = -1;
}

ASUns16 PDWordGetAttr(PDWord word) { return CheckWord(word).attrs; }

ASInt32 PDWordGetUnicodeText(PDWord word, ASUns16* buffer, ASInt32 bufferUnits) {
    const auto& w = CheckWord(word);
    const ASInt32 units = static_cast<ASInt32>(w.text.size());
    if (buffer != nullptr && bufferUnits > 0)
        std::memcpy(buffer, w.text.data(), sizeof(ASUns16) * static_cast<size_t>(std::min(units, bufferUnits)));
    return units;
}

ASInt32 PDWordGetByteCount(PDWord word) { return CheckWord(word).byteCount; }

ASBool PDWordGetCharAt(PDWord word, ASInt32 byteIndex, ASInt32* byteLength) {
    const hostapp::text::TextChar* c = CheckWord(word).CharAt(byteIndex);
    // When no character starts at byteIndex, byteLength is set to 1, so a caller stepping through
    // bytes still advances.
    if (byteLength != nullptr) *byteLength = c != nullptr ? c->byteLength : 1;
    return c != nullptr;
}

ASUns16 PDWordGetCharEncFlags(PDWord word, ASInt32 byteIndex) {
    const hostapp::text::TextChar* c = CheckWord(word).CharAt(byteIndex);
    return c != nullptr ? c->encFlags : 0;
}

ASBool PDWordGetCharQuad(PDWord word, ASInt32 byteIndex, ASFixedPoint* corners) {
    const hostapp::text::TextWord& w = CheckWord(word);
    const hostapp::text::TextChar* c = w.CharAt(byteIndex);
    if (c == nullptr || corners == nullptr) return false;
    const hostapp::text::Quad quad = w.UserQuad(*c);
    // corners must have room for every point of the quad; nothing is written when the character or
    // array is missing.
    std::copy(quad.begin(), quad.end(), corners);
    return true;
}

}  // namespace hostimpl
