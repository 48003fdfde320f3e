// Host function tables. A table is an array of entries reached by position,
// granted by name and version. Each table's entries are written once, as a
// list in sdk/tables/<table>.inc:
//
//     SDK_ENTRY(position, ResultType, Name, (parameters), (argument names))
//
// From that list this header generates, per table, the position constants
// (sdk::tables::<Table>::<Name>_SEL), the procedure types (<Name>_Proc) and
// the table size. The host fills its arrays from the same list
// (hostapp/tables), and the plug-in calls through typed wrappers generated
// from it (plugin/host). A position once given keeps its operation; gaps are
// allowed, and calling an unfilled position raises genErrNoEntry.
#pragma once

#include <initializer_list>

#include "sdk/callbacks.h"
#include "sdk/except.h"
#include "sdk/pdtypes.h"
#include "sdk/types.h"

struct HFTRec {
    const char* name;               // table name
    ASUns32 version;                // the version this table answers to
    ASUns32 count;                  // number of positions; position 0 is unused
    const ASGenericProc* entries;   // count slots, null where nothing is offered
};
using HFT = const HFTRec*;

// What the version query answers for a table the host does not know.
inline constexpr ASUns32 kHFTUnknownVersion = 0xFFFFFFFFu;

// Every table: identifier, name, and the version the host offers by default.
#define SDK_TABLES(X)                                   \
    X(Core, "Core", 0x00060000)                         \
    X(Cos, "Cos", 0x00060000)                           \
    X(PDModel, "PDModel", 0x00080000)                   \
    X(PDFEditWrite, "PDFEditWrite", 0x00060000)         \
    X(PDFEditRead, "PDFEditRead", 0x00060000)           \
    X(PDSysFont, "PDSysFont", 0x00060000)               \
    X(PagePDEContent, "PagePDEContent", 0x00060000)     \
    X(AcroView, "AcroView", 0x00080000)                 \
    X(PDSWrite, "PDSWrite", 0x00060000)                 \
    X(PDSRead, "PDSRead", 0x00060000)                   \
    X(Win, "Win", 0x00060000)                           \
    X(ASExtra, "ASExtra", 0x00060000)                   \
    X(PDMetadata, "PDMetadata", 0x00060000)             \
    X(AcroSupport, "AcroSupport", 0x00080000)           \
    X(Forms, "Forms", 0x00010002)

namespace sdk {
enum class TableId : int {
#define SDK_TABLE_ID(Id, name, version) Id,
    SDK_TABLES(SDK_TABLE_ID)
#undef SDK_TABLE_ID
    Count
};
inline constexpr int kTableCount = static_cast<int>(TableId::Count);

namespace detail {
constexpr ASUns32 MaxOf(std::initializer_list<ASUns32> values) {
    ASUns32 m = 0;
    for (ASUns32 v : values) m = v > m ? v : m;
    return m;
}
}  // namespace detail
}  // namespace sdk

#define SDK_TABLE_EXPANDER "sdk/detail/table_decl.h"
#include "sdk/detail/each_table.h"
#undef SDK_TABLE_EXPANDER
