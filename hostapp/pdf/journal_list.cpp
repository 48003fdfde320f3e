#include "hostapp/pdf/journal_list.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace hostapp::pdf {
namespace {

#if FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21
constexpr bool kJournalLayoutKnown = true;
#else
constexpr bool kJournalLayoutKnown = false;
#endif

// MuPDF 1.21's journal records (source/pdf/pdf-object.c), as built without
// its journal debugging.
struct JournalFragment {
    JournalFragment* next;
    JournalFragment* prev;
    int objNum;
    int newObj;
    pdf_obj* inactive;   // the object's other state (null: the object does not exist there)
    fz_buffer* stream;
};

struct JournalEntry {
    JournalEntry* prev;
    JournalEntry* next;
    char* title;
    JournalFragment* head;
    JournalFragment* tail;
};

struct JournalList {
    JournalEntry* head;
    JournalEntry* current;
    int nesting;
};

JournalList* JournalOfDoc(pdf_document* doc) { return reinterpret_cast<JournalList*>(doc->journal); }

JournalEntry* JournalEntryAt(pdf_document* doc, int index) {
    JournalEntry* e = JournalOfDoc(doc)->head;
    for (; e != nullptr && index > 0; --index) e = e->next;
    return e;
}

// A list of at most this many fragments per entry is taken for damage
// rather than walked further.
constexpr long kMaxJournalFragments = 1L << 28;

bool JournalFragmentsHold(fz_context* ctx, pdf_document* doc, const JournalEntry* e) {
    const int xrefLength = pdf_xref_len(ctx, doc);
    const JournalFragment* before = nullptr;
    long n = 0;
    for (const JournalFragment* f = e->head; f != nullptr; before = f, f = f->next) {
        if (f->prev != before || f->objNum <= 0 || f->objNum >= xrefLength || (f->newObj != 0 && f->newObj != 1))
            return false;
        if (++n > kMaxJournalFragments) return false;
    }
    return e->tail == before;
}

// Bytes of one object as MuPDF stores it, with what it holds directly;
// other objects it refers to are not followed. A copy MuPDF keeps shares
// its numbers, names, strings and references with the object copied while
// that holds them too: those count only when nothing else holds them.
// Approximate: the allocator's own overhead is taken as 16 bytes a block.
constexpr std::size_t kAllocatorBlock = 16;
constexpr int kMaxObjectDepth = 64;

std::size_t JournalObjectBytes(fz_context* ctx, pdf_obj* obj, int depth) {
    // Absent, or one of MuPDF's static objects (names, null, true, false).
    if (reinterpret_cast<std::uintptr_t>(obj) < reinterpret_cast<std::uintptr_t>(PDF_LIMIT)) return 0;
    const bool container = !pdf_is_indirect(ctx, obj) && (pdf_is_array(ctx, obj) || pdf_is_dict(ctx, obj));
    if (!container) {
        if (pdf_obj_refs(ctx, obj) > 1) return 0;
        if (pdf_is_string(ctx, obj)) return 24 + pdf_to_str_len(ctx, obj) + kAllocatorBlock;
        if (pdf_is_name(ctx, obj)) return 8 + std::strlen(pdf_to_name(ctx, obj)) + kAllocatorBlock;
        return 24 + kAllocatorBlock;   // a number or a reference
    }
    if (depth >= kMaxObjectDepth) return 0;
    std::size_t bytes = 0;
    if (pdf_is_array(ctx, obj)) {
        const int n = pdf_array_len(ctx, obj);
        bytes = 32 + kAllocatorBlock + static_cast<std::size_t>(n) * 8 + kAllocatorBlock;
        for (int i = 0; i < n; ++i) bytes += JournalObjectBytes(ctx, pdf_array_get(ctx, obj, i), depth + 1);
    } else {
        const int n = pdf_dict_len(ctx, obj);
        bytes = 32 + kAllocatorBlock + static_cast<std::size_t>(n) * 16 + kAllocatorBlock;
        for (int i = 0; i < n; ++i)
            bytes += JournalObjectBytes(ctx, pdf_dict_get_key(ctx, obj, i), depth + 1) +
                     JournalObjectBytes(ctx, pdf_dict_get_val(ctx, obj, i), depth + 1);
    }
    return bytes;
}

}  // namespace

namespace {

std::size_t FragmentBytes(fz_context* ctx, const JournalFragment* f) {
    std::size_t bytes = sizeof(JournalFragment) + kAllocatorBlock + JournalObjectBytes(ctx, f->inactive, 0);
    if (f->stream != nullptr) bytes += fz_buffer_storage(ctx, f->stream, nullptr) + kAllocatorBlock;
    return bytes;
}

void DropFragment(fz_context* ctx, JournalFragment* f) {
    pdf_drop_obj(ctx, f->inactive);
    fz_drop_buffer(ctx, f->stream);
    fz_free(ctx, f);
}

// The entry at index, when it reads as MuPDF's interface says it should.
const JournalEntry* CheckedEntry(fz_context* ctx, pdf_document* doc, int index) {
    if (!kJournalLayoutKnown || doc == nullptr || doc->journal == nullptr || index < 0) return nullptr;
    const JournalEntry* e = JournalEntryAt(doc, index);
    if (e == nullptr || e->title != pdf_undoredo_step(ctx, doc, index) || !JournalFragmentsHold(ctx, doc, e)) return nullptr;
    return e;
}

}  // namespace

bool JournalEntryObjects(fz_context* ctx, pdf_document* doc, int index, std::unordered_set<int>& objects) {
    const JournalEntry* e = CheckedEntry(ctx, doc, index);
    if (e == nullptr) return false;
    for (const JournalFragment* f = e->head; f != nullptr; f = f->next) objects.insert(f->objNum);
    return true;
}

bool JournalEntryBytes(fz_context* ctx, pdf_document* doc, int index, std::size_t& bytes) {
    const JournalEntry* e = CheckedEntry(ctx, doc, index);
    if (e == nullptr) return false;
    bytes = sizeof(JournalEntry) + kAllocatorBlock + (e->title != nullptr ? std::strlen(e->title) + 1 + kAllocatorBlock : 0);
    for (const JournalFragment* f = e->head; f != nullptr; f = f->next) bytes += FragmentBytes(ctx, f);
    return true;
}

bool JoinNewestJournalEntry(fz_context* ctx, pdf_document* doc, std::unordered_set<int>& objects, std::size_t& bytes) {
    if (!kJournalLayoutKnown || doc == nullptr || doc->journal == nullptr) return false;
    JournalList* journal = JournalOfDoc(doc);
    int steps = 0;
    const int position = pdf_undoredo_state(ctx, doc, &steps);
    if (journal->nesting != 0 || steps < 2 || position != steps) return false;
    // The newer entry is read whole; of the older one (which grows with
    // every join) only its ends: it was read whole when objects was made.
    if (CheckedEntry(ctx, doc, steps - 1) == nullptr) return false;
    JournalEntry* newer = journal->current;
    JournalEntry* older = newer->prev;
    if (newer->next != nullptr || older == nullptr || older->next != newer ||
        older->title != pdf_undoredo_step(ctx, doc, steps - 2) || (older->head == nullptr) != (older->tail == nullptr) ||
        (older->tail != nullptr && (older->tail->next != nullptr || older->head->prev != nullptr)))
        return false;
    // What moves over is settled first, so that nothing is half done should
    // memory run out.
    std::vector<JournalFragment*> moving;
    try {
        for (JournalFragment* f = newer->head; f != nullptr; f = f->next)
            if (objects.count(f->objNum) == 0) moving.push_back(f);
        for (JournalFragment* f : moving) objects.insert(f->objNum);
    } catch (const std::bad_alloc&) {
        objects.clear();   // no longer known: the caller reads them again
        return false;
    }
    bytes = 0;
    std::size_t next = 0;
    for (JournalFragment* f = newer->head; f != nullptr;) {
        JournalFragment* following = f->next;
        if (next < moving.size() && moving[next] == f) {
            ++next;
            bytes += FragmentBytes(ctx, f);
            f->prev = older->tail;
            f->next = nullptr;
            if (older->tail != nullptr) older->tail->next = f;
            else older->head = f;
            older->tail = f;
        } else {
            DropFragment(ctx, f);
        }
        f = following;
    }
    older->next = nullptr;
    journal->current = older;
    fz_free(ctx, newer->title);
    fz_free(ctx, newer);
    return true;
}

bool DropOldestJournalEntry(fz_context* ctx, pdf_document* doc) {
    if (CheckedEntry(ctx, doc, 0) == nullptr) return false;
    JournalList* journal = JournalOfDoc(doc);
    JournalEntry* oldest = journal->head;
    if (oldest->prev != nullptr || journal->current == nullptr || journal->nesting != 0) return false;
    journal->head = oldest->next;
    if (journal->head != nullptr) journal->head->prev = nullptr;
    if (journal->current == oldest) journal->current = nullptr;   // nothing in force is left
    for (JournalFragment* f = oldest->head; f != nullptr;) {
        JournalFragment* next = f->next;
        DropFragment(ctx, f);
        f = next;
    }
    fz_free(ctx, oldest->title);
    fz_free(ctx, oldest);
    return true;
}

}  // namespace hostapp::pdf
