// Includes SDK_TABLE_EXPANDER once per table, with SDK_TABLE_NS naming the
// table and SDK_TABLE_FILE its entry list. No include guard: meant to be
// included once per expander.

#define SDK_TABLE_NS Core
// The path is a string literal because table_decl.h includes it with #include SDK_TABLE_FILE,
// reading the entry list four times per table.
#define SDK_TABLE_FILE "sdk/tables/core.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

// Both macros are undefined after every block so the next block can define them again with a
// different body, which a plain redefinition does not allow.
#define SDK_TABLE_NS Cos
#define SDK_TABLE_FILE "sdk/tables/cos.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

// table_decl.h opens sdk::tables::SDK_TABLE_NS, so kCount, PositionsAreUnique and the _SEL names
// exist once per table without clashing.
#define SDK_TABLE_NS PDModel
#define SDK_TABLE_FILE "sdk/tables/pdmodel.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

#define SDK_TABLE_NS PDFEditWrite
#define SDK_TABLE_FILE "sdk/tables/pdfeditwrite.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

#define SDK_TABLE_NS PDFEditRead
#define SDK_TABLE_FILE "sdk/tables/pdfeditread.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

#define SDK_TABLE_NS PDSysFont
#define SDK_TABLE_FILE "sdk/tables/pdsysfont.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

#define SDK_TABLE_NS PagePDEContent
#define SDK_TABLE_FILE "sdk/tables/pagepdecontent.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

#define SDK_TABLE_NS AcroView
#define SDK_TABLE_FILE "sdk/tables/acroview.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

#define SDK_TABLE_NS PDSWrite
#define SDK_TABLE_FILE "sdk/tables/pdswrite.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

#define SDK_TABLE_NS PDSRead
#define SDK_TABLE_FILE "sdk/tables/pdsread.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

#define SDK_TABLE_NS Win
#define SDK_TABLE_FILE "sdk/tables/win.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

// These blocks name the same fifteen tables in the same order as SDK_TABLES in sdk/hft.h; a table
// added only there gets no positions, procedure types or kCount.
#define SDK_TABLE_NS ASExtra
#define SDK_TABLE_FILE "sdk/tables/asextra.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

#define SDK_TABLE_NS PDMetadata
#define SDK_TABLE_FILE "sdk/tables/pdmetadata.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

#define SDK_TABLE_NS AcroSupport
#define SDK_TABLE_FILE "sdk/tables/acrosupport.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS

// After this block neither macro is left defined; SDK_TABLE_EXPANDER stays for the includer to
// undefine, as sdk/hft.h does.
#define SDK_TABLE_NS Forms
#define SDK_TABLE_FILE "sdk/tables/forms.inc"
#include SDK_TABLE_EXPANDER
#undef SDK_TABLE_FILE
#undef SDK_TABLE_NS
