// Expander: declares, for the table SDK_TABLE_NS, its positions (Name_SEL),
// its procedure types (Name_Proc) and its size (kCount). Duplicate positions
// fail to compile (duplicate case labels in PositionsAreUnique).
namespace sdk::tables::SDK_TABLE_NS {
enum Position : ASUns32 {
#define SDK_ENTRY(pos, Ret, Name, params, args) Name##_SEL = (pos),
#include SDK_TABLE_FILE
#undef SDK_ENTRY
    kNoPosition_ = 0
};

#define SDK_ENTRY(pos, Ret, Name, params, args) using Name##_Proc = Ret(*) params;
#include SDK_TABLE_FILE
#undef SDK_ENTRY

inline constexpr ASUns32 kCount = ::sdk::detail::MaxOf({
#define SDK_ENTRY(pos, Ret, Name, params, args) static_cast<ASUns32>(pos),
#include SDK_TABLE_FILE
#undef SDK_ENTRY
    0u}) + 1;

constexpr bool PositionsAreUnique(ASUns32 p) {
    switch (p) {
#define SDK_ENTRY(pos, Ret, Name, params, args) case (pos):
#include SDK_TABLE_FILE
#undef SDK_ENTRY
        return true;
        default:
            return false;
    }
}
}  // namespace sdk::tables::SDK_TABLE_NS
