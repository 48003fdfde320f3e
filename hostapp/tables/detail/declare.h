// Expander: declares the host's implementation of every entry of the table
// SDK_TABLE_NS, in namespace hostimpl under the entry's own name.
namespace hostimpl {
#define SDK_ENTRY(pos, Ret, Name, params, args) Ret Name params;
#include SDK_TABLE_FILE
#undef SDK_ENTRY
}  // namespace hostimpl
