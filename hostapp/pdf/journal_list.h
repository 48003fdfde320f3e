// What MuPDF's journal does not offer through its interface: the memory an
// entry holds and dropping the oldest entry. MuPDF 1.21 keeps every entry
// until the document closes and reports neither size; an undo history that
// must stay within a memory budget needs both. The entry list is read with
// MuPDF 1.21's own record layout, and only after the list has been checked
// against what MuPDF's interface answers (each entry's title where MuPDF's
// own walk finds it, the fragment chains); on any other version, or when
// the check fails, these functions do nothing and say so.
#pragma once

#include <cstddef>
#include <unordered_set>

#include <mupdf/pdf.h>

namespace hostapp::pdf {

// The memory (bytes, estimated from the objects and streams kept) that the
// entry at index (0 = oldest) holds; false when that entry is not there or
// does not read as MuPDF's own interface says it should. Needs no guard
// (calls nothing that throws), as none of these functions does.
bool JournalEntryBytes(fz_context* ctx, pdf_document* doc, int index, std::size_t& bytes);

// Drops the oldest entry, which must be in force (not undone): the state
// before it can no longer be reached. No operation may be open. False when
// there is no such entry or it does not read right (nothing changes then).
// Needs no guard.
bool DropOldestJournalEntry(fz_context* ctx, pdf_document* doc);

// The numbers of the objects the entry at index holds; false when it does
// not read right. Calls nothing that throws: needs no guard.
bool JournalEntryObjects(fz_context* ctx, pdf_document* doc, int index, std::unordered_set<int>& objects);

// Joins the newest entry to the one before it: each object the older entry
// does not hold yet moves over with its state from before the newer entry;
// the rest of the newer entry (states in between) is dropped, and so is the
// entry. One undo of the older entry then does what undoing both did.
// objects: the object numbers the older entry holds (kept up to date; left
// empty when it could not be). bytes: the estimated memory that moved over.
// Both entries must be in force and no operation open; false when the two
// newest entries do not read right (nothing changes then). Needs no guard.
bool JoinNewestJournalEntry(fz_context* ctx, pdf_document* doc, std::unordered_set<int>& objects, std::size_t& bytes);

}  // namespace hostapp::pdf
