// Expander: a function that fills the entry array of the table SDK_TABLE_NS
// from the hostimpl functions. A missing implementation fails to link.
namespace hosttables {
#define SDK_TABLE_FILL_NAME_(ns) Fill##ns
#define SDK_TABLE_FILL_NAME(ns) SDK_TABLE_FILL_NAME_(ns)
inline void SDK_TABLE_FILL_NAME(SDK_TABLE_NS)(ASGenericProc* entries) {
#define SDK_ENTRY(pos, Ret, Name, params, args) \
    entries[pos] = reinterpret_cast<ASGenericProc>(static_cast<Ret(*) params>(&hostimpl::Name));
#include SDK_TABLE_FILE
#undef SDK_ENTRY
    (void)entries;
}
#undef SDK_TABLE_FILL_NAME
#undef SDK_TABLE_FILL_NAME_
}  // namespace hosttables
