// What MuPDF's journal does not offer through its interface: the memory an
// entry holds and dropping the oldest entry. MuPDF 1.21 keeps every entry
// until the document closes and reports neither size; an undo history that
// must stay within a memory budget needs both. The entry list is read with
// MuPDF 1.21's own record layout, and only after the list has been checked
// against what MuPDF's interface answers (entry count, position, titles);
// on any other version, or when the check fails, these functions do nothing
// and say so.
#pragma once

#include <cstddef>

#include <mupdf/pdf.h>

namespace hostapp::pdf {

// Whether the entries can be read and dropped here. Inside a guard; the
// document must have no operation open.
bool JournalListReadable(fz_context* ctx, pdf_document* doc);

// The memory (bytes, estimated from the objects and streams kept) that the
// entry at index (0 = oldest) holds. Inside a guard; false when that entry
// is not there or does not read as MuPDF's own interface says it should.
bool JournalEntryBytes(fz_context* ctx, pdf_document* doc, int index, std::size_t& bytes);

// Drops the oldest entry, which must be in force (not undone): the state
// before it can no longer be reached. Inside a guard, after a successful
// JournalListReadable; false when there is no such entry.
bool DropOldestJournalEntry(fz_context* ctx, pdf_document* doc);

}  // namespace hostapp::pdf
