/*
 * Interns strings into a mutex-guarded table. Each new string gets the next atom number in
 * insertion order, and an atom maps back to its stored text.
 */
#include "hostapp/core/atoms.h"

#include <deque>
#include <mutex>
#include <unordered_map>

#include "sdk/except.h"

namespace hostapp {
namespace {

struct AtomTable {
    std::mutex mutex;
    std::deque<std::string> strings;  // deque: stable addresses for AtomString
    std::unordered_map<std::string, ASAtom> index;
};

AtomTable& Table() {
    static auto* table = new AtomTable;  // never destroyed: plug-in code may call in during exit
    return *table;
}

}  // namespace

ASAtom InternAtom(const char* str) {
    if (str == nullptr) ASRaise(genErrBadParm);
    AtomTable& t = Table();
    std::lock_guard lock(t.mutex);
    if (auto it = t.index.find(str); it != t.index.end()) return it->second;
    // Keeps every issued atom below ASAtomNull; the first string interned becomes 0 and the next
    // becomes 1.
    if (t.strings.size() >= ASAtomNull) ASRaise(genErrNoMemory);
    const auto atom = static_cast<ASAtom>(t.strings.size());
    t.strings.emplace_back(str);
    t.index.emplace(t.strings.back(), atom);
    return atom;
}

const char* AtomString(ASAtom atom) {
    AtomTable& t = Table();
    std::lock_guard lock(t.mutex);
    // The pointer stays usable after the lock is released, because strings are never removed and
    // the table is never freed.
    return atom < t.strings.size() ? t.strings[atom].c_str() : nullptr;
}

bool AtomExists(const char* str) {
    if (str == nullptr) return false;
    AtomTable& t = Table();
    std::lock_guard lock(t.mutex);
    return t.index.count(str) != 0;
}

}  // namespace hostapp
