/*
 * Keeps every live cabinet in a table keyed by its address, so each entry point can refuse an
 * unknown handle before touching it. Entries own their texts and sub-cabinets: putting one marks
 * it owned, replacing or removing an entry releases it, and destroying a top-level cabinet frees
 * the whole tree. Serializing writes the tree in little-endian form and appends a CRC-32. Reading
 * checks the signature and checksum, parses into plain values that throw on any mismatch, and
 * builds host objects only afterwards.
 */
#include "hostapp/core/cabinet.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "hostapp/core/host_text.h"
#include "sdk/except.h"

namespace hostapp {
namespace {

constexpr char kSignature[8] = {'S', 'C', 'R', 'B', 'C', 'A', 'B', '\n'};
constexpr std::uint16_t kVersion = 1;
// The deepest nesting Reader::Cab accepts; the top-level cabinet is depth 0.
constexpr int kMaxDepth = 64;

struct CabTable {
    std::recursive_mutex mutex;
    // Owns each cabinet record; a handle is live only while it has an entry here.
    std::unordered_map<ASCab, std::unique_ptr<ASCabRec_>> live;
};

CabTable& Table() {
    static auto* table = new CabTable;  // never destroyed: plug-in code may call in during exit
    return *table;
}

void ReleaseValue(ASCabValue_& v);

// Releases the children first, so nested texts and cabinets are freed before this record is erased
// from the live table.
void DestroyTree(ASCab cab) {
    for (auto& [key, value] : cab->entries) ReleaseValue(value);
    cab->entries.clear();
    std::lock_guard lock(Table().mutex);
    Table().live.erase(cab);
}

void ReleaseValue(ASCabValue_& v) {
    if (v.type == kASValueText && v.text != nullptr) DestroyOwnedText(v.text);
    if (v.type == kASValueCabinet && v.cab != nullptr) DestroyTree(v.cab);
    // Resets the slot to an empty value, so the freed handles can't be reached through it.
    v = ASCabValue_{};
}

// Standard reflected CRC-32 driven by a 256-entry table built on first use; the running value
// starts at 0xFFFFFFFF and is inverted at the end.
std::uint32_t Crc32(const std::uint8_t* data, size_t n) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// ---- Writing ---------------------------------------------------------------

struct Writer {
    std::vector<std::uint8_t> out;
    // Writes the low bytes of v, least significant first: Put(0x0102, 2) appends 02 and then 01.
    void Put(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Cab(const ASCabRec_& cab) {
        // std::map iterates in sorted key order, which gives the stream its key order.
        Put(cab.entries.size(), 4);
        for (const auto& [key, v] : cab.entries) {
            Put(key.size(), 2);
            out.insert(out.end(), key.begin(), key.end());
            Put(static_cast<std::uint8_t>(v.type), 1);
            switch (v.type) {
                case kASValueBool: Put(v.b ? 1 : 0, 1); break;
                // Integers go out as their 32-bit two's-complement pattern, and the reader casts
                // back the same way.
                case kASValueInteger: Put(static_cast<std::uint32_t>(v.i), 4); break;
                case kASValueDouble: {
                    std::uint64_t bits;
                    std::memcpy(&bits, &v.d, sizeof bits);
                    Put(bits, 8);
                    break;
                }
                case kASValueText:
                    Put(v.text->text.size(), 4);
                    // The length counts UTF-16 units, not bytes: a 3-unit text writes the count 3
                    // and then 6 bytes.
                    for (char16_t c : v.text->text) Put(c, 2);
                    break;
                case kASValueCabinet: Cab(*v.cab); break;
                default: break;
            }
        }
    }
};

// ---- Reading ---------------------------------------------------------------

struct BadFormat {};

// Values read are kept in plain form until the whole stream has proved
// sound; only then are host objects made.
struct PlainValue;
using PlainCab = std::map<std::string, PlainValue>;
struct PlainValue {
    ASCabValueType type = kASValueUnknown;
    bool b = false;
    ASInt32 i = 0;
    double d = 0;
    std::u16string text;
    std::unique_ptr<PlainCab> cab;
};

struct Reader {
    const std::uint8_t* p;
    size_t left;
    std::uint64_t Get(int bytes) {
        // Reads little-endian: with Get(2), the bytes 34 12 give 0x1234. If too few bytes are
        // left, it throws BadFormat instead of reading past the end.
        if (left < static_cast<size_t>(bytes)) throw BadFormat{};
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
        p += bytes;
        left -= static_cast<size_t>(bytes);
        return v;
    }
    void Need(std::uint64_t bytes) const {
        if (bytes > left) throw BadFormat{};
    }
    PlainCab Cab(int depth) {
        if (depth > kMaxDepth) throw BadFormat{};
        const std::uint64_t count = Get(4);
        Need(count * 4);   // each entry takes at least 4 bytes: a count cannot promise more
        PlainCab cab;
        for (std::uint64_t n = 0; n < count; ++n) {
            const auto keyLength = static_cast<size_t>(Get(2));
            Need(keyLength);
            std::string key(reinterpret_cast<const char*>(p), keyLength);
            p += keyLength;
            left -= keyLength;
            PlainValue v;
            v.type = static_cast<ASCabValueType>(Get(1));
            switch (v.type) {
                case kASValueBool: {
                    const auto b = Get(1);
                    // Only 0 and 1 are accepted, so a bool round-trips exactly.
                    if (b > 1) throw BadFormat{};
                    v.b = b == 1;
                    break;
                }
                case kASValueInteger: v.i = static_cast<ASInt32>(static_cast<std::uint32_t>(Get(4))); break;
                case kASValueDouble: {
                    const std::uint64_t bits = Get(8);
                    std::memcpy(&v.d, &bits, sizeof v.d);
                    break;
                }
                case kASValueText: {
                    const std::uint64_t units = Get(4);
                    // Checked before reserving, so a huge length in a short stream throws instead
                    // of allocating: 1000 units need 2000 bytes left.
                    Need(units * 2);
                    v.text.reserve(static_cast<size_t>(units));
                    for (std::uint64_t u = 0; u < units; ++u) v.text += static_cast<char16_t>(Get(2));
                    break;
                }
                case kASValueCabinet: v.cab = std::make_unique<PlainCab>(Cab(depth + 1)); break;
                default: throw BadFormat{};
            }
            // A repeated key makes emplace fail, and the stream is refused.
            if (!cab.emplace(std::move(key), std::move(v)).second) throw BadFormat{};
        }
        return cab;
    }
};

// Works only from a fully parsed tree. Sub-cabinets are marked nested, and each text is marked
// owned so PutValue refuses it anywhere else.
ASCab Build(PlainCab& plain, bool nested) {
    ASCab cab = NewCab();
    cab->nested = nested;
    for (auto& [key, pv] : plain) {
        ASCabValue_ v;
        v.type = pv.type;
        v.b = pv.b;
        v.i = pv.i;
        v.d = pv.d;
        if (pv.type == kASValueText) {
            v.text = NewText(std::move(pv.text));
            v.text->ownedByCabinet = true;
        }
        if (pv.type == kASValueCabinet) v.cab = Build(*pv.cab, true);
        cab->entries.emplace(key, v);
    }
    return cab;
}

}  // namespace

ASCab NewCab() {
    auto rec = std::make_unique<ASCabRec_>();
    ASCab cab = rec.get();
    std::lock_guard lock(Table().mutex);
    Table().live.emplace(cab, std::move(rec));
    return cab;
}

// The handle is used only after it is found among the live cabinets; a null handle raises too.
ASCabRec_& CheckedCab(ASCab cab) {
    std::lock_guard lock(Table().mutex);
    if (cab == nullptr || Table().live.count(cab) == 0) ASRaise(genErrBadParm);
    return *cab;
}

void DestroyCab(ASCab cab) {
    if (cab == nullptr) return;
    // A nested cabinet belongs to its parent and is freed with it.
    if (CheckedCab(cab).nested) ASRaise(genErrBadParm);
    DestroyTree(cab);
}

void PutValue(ASCab cab, const char* key, ASCabValue_ value) {
    ASCabRec_& rec = CheckedCab(cab);
    // The length limit matches the u16 key length of the stream form. The key is checked before
    // any value is marked owned, so a refused call leaves the value unclaimed.
    if (key == nullptr || std::strlen(key) > 0xFFFF) ASRaise(genErrBadParm);
    if (value.type == kASValueText) {
        ASTextRec_& t = CheckedText(value.text);
        // A text already held by a cabinet can't be put a second time.
        if (t.ownedByCabinet) ASRaise(genErrBadParm);
        t.ownedByCabinet = true;
    }
    if (value.type == kASValueCabinet) {
        ASCabRec_& sub = CheckedCab(value.cab);
        // A cabinet can live in one place only, and never inside itself.
        if (sub.nested || value.cab == cab) ASRaise(genErrBadParm);
        sub.nested = true;
    }
    auto it = rec.entries.find(key);
    if (it != rec.entries.end()) {
        // The old value is released before it is overwritten, so its text or sub-cabinet is freed.
        ReleaseValue(it->second);
        it->second = value;
    } else {
        rec.entries.emplace(key, value);
    }
}

void RemoveValue(ASCab cab, const char* key) {
    ASCabRec_& rec = CheckedCab(cab);
    if (key == nullptr) return;
    auto it = rec.entries.find(key);
    if (it == rec.entries.end()) return;
    ReleaseValue(it->second);
    rec.entries.erase(it);
}

const ASCabValue_* FindValue(ASCab cab, const char* key) {
    ASCabRec_& rec = CheckedCab(cab);
    if (key == nullptr) return nullptr;
    auto it = rec.entries.find(key);
    return it == rec.entries.end() ? nullptr : &it->second;
}

std::vector<std::uint8_t> SerializeCab(ASCab cab) {
    Writer w;
    w.out.assign(kSignature, kSignature + sizeof kSignature);
    w.Put(kVersion, 2);
    w.Cab(CheckedCab(cab));
    // The checksum covers everything after the signature: the version and the cabinet bytes.
    const std::uint32_t crc = Crc32(w.out.data() + sizeof kSignature, w.out.size() - sizeof kSignature);
    w.Put(crc, 4);
    return w.out;
}

ASCab DeserializeCab(const std::vector<std::uint8_t>& bytes) {
    // 18 bytes is the smallest stream: the signature, the version, an entry count of 0 and the
    // checksum.
    if (bytes.size() < sizeof kSignature + 2 + 4 + 4 || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
        ASRaise(fileErrBadFormat);
    const size_t bodyEnd = bytes.size() - 4;
    Reader crcReader{bytes.data() + bodyEnd, 4};
    const auto stored = static_cast<std::uint32_t>(crcReader.Get(4));
    // The checksum is checked before parsing, so damaged bytes are refused without building
    // anything.
    if (Crc32(bytes.data() + sizeof kSignature, bodyEnd - sizeof kSignature) != stored) ASRaise(fileErrBadFormat);
    PlainCab plain;
    try {
        Reader r{bytes.data() + sizeof kSignature, bodyEnd - sizeof kSignature};
        if (r.Get(2) != kVersion) throw BadFormat{};
        plain = r.Cab(0);
        // Bytes left over after the top-level cabinet are refused as well.
        if (r.left != 0) throw BadFormat{};
    } catch (const BadFormat&) {
        ASRaise(fileErrBadFormat);
    } catch (const std::bad_alloc&) {
        ASRaise(fileErrBadFormat);
    }
    return Build(plain, false);
}

}  // namespace hostapp
