// Expander: one inline wrapper per entry of the table SDK_TABLE_NS, calling
// through the table the plug-in bound at set-up.
#define SDK_ENTRY(pos, Ret, Name, params, args)                                             \
    inline Ret Name params {                                                                \
        return reinterpret_cast<::sdk::tables::SDK_TABLE_NS::Name##_Proc>(                  \
            ::scribova::host::Entry(::sdk::TableId::SDK_TABLE_NS, (pos))) args;             \
    }
#include SDK_TABLE_FILE
#undef SDK_ENTRY
