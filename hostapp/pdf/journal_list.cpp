#include "hostapp/pdf/journal_list.h"

#include <cstdint>
#include <cstring>

namespace hostapp::pdf {
namespace {

#if FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21
constexpr bool kKnownLayout = true;
#else
constexpr bool kKnownLayout = false;
#endif

// MuPDF 1.21's journal records (source/pdf/pdf-object.c), as built without
// its journal debugging.
struct Fragment {
    Fragment* next;
    Fragment* prev;
    int objNum;
    int newObj;
    pdf_obj* inactive;   // the object's other state (null: the object does not exist there)
    fz_buffer* stream;
};

struct Entry {
    Entry* prev;
    Entry* next;
    char* title;
    Fragment* head;
    Fragment* tail;
};

struct Journal {
    Entry* head;
    Entry* current;
    int nesting;
};

Journal* JournalOf(pdf_document* doc) { return reinterpret_cast<Journal*>(doc->journal); }

Entry* EntryAt(pdf_document* doc, int index) {
    Entry* e = JournalOf(doc)->head;
    for (; e != nullptr && index > 0; --index) e = e->next;
    return e;
}

// A list of at most this many fragments per entry is taken for damage
// rather than walked further.
constexpr long kMaxFragments = 1L << 28;

bool FragmentsHold(fz_context* ctx, pdf_document* doc, const Entry* e) {
    const int xrefLength = pdf_xref_len(ctx, doc);
    const Fragment* before = nullptr;
    long n = 0;
    for (const Fragment* f = e->head; f != nullptr; before = f, f = f->next) {
        if (f->prev != before || f->objNum <= 0 || f->objNum >= xrefLength || (f->newObj != 0 && f->newObj != 1))
            return false;
        if (++n > kMaxFragments) return false;
    }
    return e->tail == before;
}

// Bytes of one object as MuPDF stores it, with what it holds directly;
// other objects it refers to are not followed. Approximate: the allocator's
// own overhead is taken as 16 bytes a block.
constexpr std::size_t kBlock = 16;
constexpr int kMaxDepth = 64;

std::size_t ObjectBytes(fz_context* ctx, pdf_obj* obj, int depth) {
    // Absent, or one of MuPDF's static objects (names, null, true, false).
    if (reinterpret_cast<std::uintptr_t>(obj) < reinterpret_cast<std::uintptr_t>(PDF_LIMIT)) return 0;
    if (pdf_is_indirect(ctx, obj)) return 24 + kBlock;
    if (pdf_is_int(ctx, obj) || pdf_is_real(ctx, obj)) return 16 + kBlock;
    if (pdf_is_string(ctx, obj)) return 24 + pdf_to_str_len(ctx, obj) + kBlock;
    if (pdf_is_name(ctx, obj)) return 8 + std::strlen(pdf_to_name(ctx, obj)) + kBlock;
    if (depth >= kMaxDepth) return 0;
    std::size_t bytes = 0;
    if (pdf_is_array(ctx, obj)) {
        const int n = pdf_array_len(ctx, obj);
        bytes = 32 + kBlock + static_cast<std::size_t>(n) * 8 + kBlock;
        for (int i = 0; i < n; ++i) bytes += ObjectBytes(ctx, pdf_array_get(ctx, obj, i), depth + 1);
    } else if (pdf_is_dict(ctx, obj)) {
        const int n = pdf_dict_len(ctx, obj);
        bytes = 32 + kBlock + static_cast<std::size_t>(n) * 16 + kBlock;
        for (int i = 0; i < n; ++i)
            bytes += ObjectBytes(ctx, pdf_dict_get_key(ctx, obj, i), depth + 1) +
                     ObjectBytes(ctx, pdf_dict_get_val(ctx, obj, i), depth + 1);
    }
    return bytes;
}

}  // namespace

bool JournalListReadable(fz_context* ctx, pdf_document* doc) {
    if (!kKnownLayout || doc == nullptr || doc->journal == nullptr) return false;
    const Journal* journal = JournalOf(doc);
    if (journal->nesting != 0) return false;
    int steps = 0;
    const int position = pdf_undoredo_state(ctx, doc, &steps);
    int index = 0, currentIndex = 0;
    const Entry* before = nullptr;
    for (const Entry* e = journal->head; e != nullptr; before = e, e = e->next) {
        if (index >= steps || e->prev != before) return false;
        // MuPDF's own walk must land on the very same title.
        if (e->title != pdf_undoredo_step(ctx, doc, index)) return false;
        if (!FragmentsHold(ctx, doc, e)) return false;
        ++index;
        if (e == journal->current) currentIndex = index;
    }
    return index == steps && currentIndex == position;
}

bool JournalEntryBytes(fz_context* ctx, pdf_document* doc, int index, std::size_t& bytes) {
    if (!kKnownLayout || doc == nullptr || doc->journal == nullptr || index < 0) return false;
    const Entry* e = EntryAt(doc, index);
    if (e == nullptr || e->title != pdf_undoredo_step(ctx, doc, index) || !FragmentsHold(ctx, doc, e)) return false;
    bytes = sizeof(Entry) + kBlock + (e->title != nullptr ? std::strlen(e->title) + 1 + kBlock : 0);
    for (const Fragment* f = e->head; f != nullptr; f = f->next) {
        bytes += sizeof(Fragment) + kBlock + ObjectBytes(ctx, f->inactive, 0);
        if (f->stream != nullptr) bytes += fz_buffer_storage(ctx, f->stream, nullptr) + kBlock;
    }
    return true;
}

bool DropOldestJournalEntry(fz_context* ctx, pdf_document* doc) {
    Journal* journal = JournalOf(doc);
    Entry* oldest = journal->head;
    if (oldest == nullptr || journal->current == nullptr || journal->nesting != 0) return false;
    journal->head = oldest->next;
    if (journal->head != nullptr) journal->head->prev = nullptr;
    if (journal->current == oldest) journal->current = nullptr;   // nothing in force is left
    for (Fragment* f = oldest->head; f != nullptr;) {
        Fragment* next = f->next;
        pdf_drop_obj(ctx, f->inactive);
        fz_drop_buffer(ctx, f->stream);
        fz_free(ctx, f);
        f = next;
    }
    fz_free(ctx, oldest->title);
    fz_free(ctx, oldest);
    return true;
}

}  // namespace hostapp::pdf
