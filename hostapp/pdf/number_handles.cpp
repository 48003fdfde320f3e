// Handles of numbers, shared by value: a document's ink is read a coordinate
// at a time, and a handle per coordinate read would keep every number of
// every page alive until the document closes.
#include <bit>
#include <cstdint>

#include "hostapp/pdf/model.h"

namespace hostapp::pdf {
namespace {

// The value and its kind in one key: integers and reals of equal value stay
// apart (an integer and a real are written differently).
bool NumberKey(pdf_obj* obj, std::uint64_t& key) {
    bool found = false;
    TryGuard([&](fz_context* ctx) {
        if (pdf_is_indirect(ctx, obj)) return;
        if (pdf_is_int(ctx, obj)) {
            const std::int64_t value = pdf_to_int64(ctx, obj);
            found = value >= -(std::int64_t{1} << 61) && value < (std::int64_t{1} << 61);
            key = static_cast<std::uint64_t>(value) << 1;
        } else if (pdf_is_real(ctx, obj)) {
            key = (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(pdf_to_real(ctx, obj))) << 1) | 1;
            found = true;
        }
    });
    return found;
}

}  // namespace

CosObj WrapNumber(PDDocRec_& doc, pdf_obj* obj) {
    std::uint64_t key = 0;
    if (obj == nullptr || !NumberKey(obj, key)) return nullptr;
    auto [it, added] = doc.numbers.try_emplace(key, nullptr);
    if (added) it->second = WrapNewObj(doc, obj);
    return it->second;
}

}  // namespace hostapp::pdf
