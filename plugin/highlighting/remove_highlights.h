// Removal of every text highlight from a document: annotations of subtype
// Highlight and those whose intent is InkHighlight, with their pop-ups.
#pragma once

namespace scribova {
class CAcrobatDoc;
}

namespace scribova::highlighting {

// True when every page was processed; false when a host error stopped the
// walk (pages already handled keep their changes).
bool RemoveHighlightsFromDocument(CAcrobatDoc& doc);

}  // namespace scribova::highlighting
