/*
 * Turns the active view's text selection into Highlight annotations. A host callback, alive only
 * for one enumeration, collects every selection quad into a list of runs. MergeAdjacentQuads then
 * joins consecutive runs that line up on one line. Each remaining run on a page that can be
 * acquired gets one Highlight markup in the pen's colour, after which the selection is cleared.
 * Without a text selection the user is told to select text and nothing is added.
 */
#include "plugin/highlighting/selection_highlight.h"

#include "plugin/document/acrobat_doc.h"
#include "plugin/document/acrobat_page.h"
#include "plugin/document/color_value.h"
#include "plugin/highlighting/highlight_commands.h"
#include "plugin/host/binding.h"
#include "plugin/host/calls.h"
#include "plugin/settings/settings.h"
#include "sdk/text.h"

namespace scribova::highlighting {

namespace {

constexpr const char* kNoSelectionText = "Please select text to highlight.";

bool Joins(const CPageTextSelection& run, const CPageTextSelection& next) {
    if (run.page != next.page) return false;
    // Only the left-side edges are compared: equal top and bottom heights of the left corners
    // count as one row, e.g. runs with top 700 and bottom 688 join whatever their horizontal
    // spans.
    const bool sameRow = next.topLeft.v == run.topLeft.v && next.bottomLeft.v == run.bottomLeft.v;
    const bool sameColumn = next.topLeft.h == run.topLeft.h && next.bottomRight.h == run.bottomRight.h;
    return sameRow || sameColumn;
}

// Receives each quad as four corners, stored in the order the host reports them, and appends them
// to the vector passed as client data.
ASBool CollectQuad(AVDoc, ASInt32 page, const ASFixedPoint* quad, void* clientData) {
    auto* runs = static_cast<std::vector<CPageTextSelection>*>(clientData);
    runs->push_back(CPageTextSelection{page, quad[0], quad[1], quad[2], quad[3]});
    return true;
}

// A host callback for the length of one enumeration.
class QuadCollector {
public:
    QuadCollector() : callback_(ASCallbackCreate(Extension(), ToGenericProc(&CollectQuad))) {}
    // Destroying the callback may raise a host error; the empty handler keeps it from leaving the
    // destructor.
    ~QuadCollector() {
        DURING
            ASCallbackDestroy(callback_);
        HANDLER
        END_HANDLER
    }
    QuadCollector(const QuadCollector&) = delete;
    QuadCollector& operator=(const QuadCollector&) = delete;
    ASCallback get() const { return callback_; }

private:
    ASCallback callback_;
};

// False when the document has no text selection.
bool CollectSelection(AVDoc view, std::vector<CPageTextSelection>& runs) {
    // A non-text selection, such as a graphic, or a missing selection returns false before the
    // runs are touched.
    if (AVDocGetSelectionType(view) != ASAtomFromString("Text") || AVDocGetSelection(view) == nullptr)
        return false;
    // The runs are cleared only once a text selection is known, so the collector appends into an
    // empty list.
    runs.clear();
    QuadCollector collector;
    AVDocEnumTextSelectionQuads(view, collector.get(), &runs);
    return true;
}

std::vector<ASFixed> QuadValues(const CPageTextSelection& run, ASInt32 rotation) {
    // Any rotation other than the four right angles gives no values at all; for the four it gives
    // the corners as reported, unchanged.
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) return {};
    return {run.topLeft.h,    run.topLeft.v,    run.topRight.h,    run.topRight.v,
            run.bottomLeft.h, run.bottomLeft.v, run.bottomRight.h, run.bottomRight.v};
}

}  // namespace

void MergeAdjacentQuads(std::vector<CPageTextSelection>& runs) {
    // Zero or one run has nothing to join with.
    if (runs.size() < 2) return;
    std::vector<CPageTextSelection> merged;
    CPageTextSelection current = runs.front();
    for (size_t i = 1; i < runs.size(); ++i) {
        const CPageTextSelection& next = runs[i];
        // Each next run is tested against the growing merged run, not its own predecessor, so a
        // chain A, B, C on one row becomes one run from A's left corners to C's right corners.
        if (Joins(current, next)) {
            current.topRight = next.topRight;
            current.bottomRight = next.bottomRight;
        } else {
            merged.push_back(current);
            current = next;
        }
    }
    merged.push_back(current);
    runs = std::move(merged);
}

}  // namespace scribova::highlighting

namespace scribova {

void HighlightSelectedText(void* penId) {
    using namespace highlighting;
    AVDoc view = AVAppGetActiveDoc();
    if (view == nullptr) return;
    std::vector<CPageTextSelection> runs;
    if (!CollectSelection(view, runs)) {
        AVAlertNote(kNoSelectionText);
        return;
    }
    MergeAdjacentQuads(runs);

    CAcrobatDoc doc(view);
    // The pen number travels in the pointer-sized client data, so it is read back out of the
    // pointer's bits.
    const ASInt32 pen = static_cast<ASInt32>(reinterpret_cast<intptr_t>(penId));
    for (const CPageTextSelection& run : runs) {
        CAcrobatPage page;
        // A page that cannot be acquired is skipped; the other runs are still highlighted.
        if (!doc.AcquirePage(page, run.page)) continue;
        // The pen's colour at the moment of the press: preferences may change it.
        const ColorValue colour = ColorValueFromWindowsColor(GetPenColor(pen));
        page.AddQuadMarkup("Highlight", colour, QuadValues(run, page.GetRotation()));
    }
    // The selection is cleared even when some runs could not be highlighted.
    AVDocClearSelection(view, true);
}

}  // namespace scribova
