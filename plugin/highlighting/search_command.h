// The "Highlight by Search" command's side of the search: the remembered
// term list and options, how a term list is made from the text the user
// typed or loaded, term files, and the batch form of the command that the
// host's front ends run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "plugin/highlighting/search_terms.h"

namespace scribova::highlighting {

inline constexpr int kPaletteSize = 20;
// The colour a term gets when every term has its own: palette[i % 20].
ASUns32 PaletteColor(int index);

struct SearchOptions {
    bool matchCase = false;
    bool wholeWords = false;
    bool reportResults = true;
    bool visiblePagesOnly = false;
    bool showCommentsPanel = false;
    ASUns32 color = 0x0000FFFF;   // yellow
    bool sameColorForAll = true;
};

// What the command remembers from one accepted run to the next, until the
// plug-in unloads.
struct SearchState {
    std::vector<CHighlightText> terms;
    SearchOptions options;
};
SearchState& RememberedSearch();

// The term list as the dialog's OK makes it from its text: lines split at
// CR and LF, empty lines skipped; each remaining line is trimmed and, when
// something is left, becomes a term with the common colour or the palette
// colour of its position among the non-empty lines.
std::vector<CHighlightText> TermsFromText(const std::u16string& text, const SearchOptions& options);

// A term file larger than this is refused.
inline constexpr std::uintmax_t kMaxTermFileBytes = 64u << 20;

// Reads a term file as the dialog's "Load From File..." does: its lines,
// whatever their length, each trimmed, empty ones dropped, joined with CR LF.
// The file is UTF-8 (a byte-order mark is dropped), UTF-16 with a byte-order
// mark, or else read as Windows-1252, which *warning then says. False, with
// *warning saying why, when the file cannot be opened or is too large.
bool LoadTermFile(const std::filesystem::path& path, std::u16string& text, std::string* warning = nullptr);
// Writes the text unchanged (UTF-8). False when the file cannot be created.
bool SaveTermFile(const std::filesystem::path& path, const std::u16string& text);

// Runs the engine over the document of view with the remembered terms and
// options, as the command does after its dialog's OK: all pages, or the
// pages in view; the report when asked for. Returns the annotations added.
ASInt32 HighlightRememberedTerms(AVDoc view, std::vector<std::pair<std::u16string, ASInt32>>* perTerm = nullptr);

// Registers the batch command "Scribova:HighlightBySearch" with the host.
void RegisterSearchBatchCommand();

}  // namespace scribova::highlighting
