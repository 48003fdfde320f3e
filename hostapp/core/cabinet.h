// Cabinets (ASCab): typed key/value stores (boolean, integer, double, text,
// nested cabinet) that the host reads from and writes to streams.
//
// Stream form, version 1 (all numbers little-endian):
//
//   "SCRBCAB\n"            8 bytes, the signature
//   u16 version            1
//   cabinet                (below)
//   u32 checksum           CRC-32 of the version and the cabinet bytes
//
//   cabinet := u32 count, then count entries in key order
//   entry   := u16 key length, key bytes, u8 type, value
//   value   := bool: u8 0|1;  integer: i32;  double: 8 bytes IEEE-754;
//              text: u32 length in UTF-16 units, the units;  cabinet: cabinet
//
// Reading refuses (fileErrBadFormat) anything that does not match exactly:
// another signature or version, a wrong checksum, a length that runs past
// the end, an unknown type, a repeated key, nesting deeper than 64, or bytes
// left over. A refused stream never yields a partial cabinet.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sdk/types.h"

struct ASCabValue_ {
    ASCabValueType type = kASValueUnknown;
    bool b = false;
    ASInt32 i = 0;
    double d = 0;
    ASText text = nullptr;   // owned
    ASCab cab = nullptr;     // owned
};

struct ASCabRec_ {
    std::map<std::string, ASCabValue_> entries;
    bool nested = false;     // owned by another cabinet
};

namespace hostapp {

ASCab NewCab();
// Destroys a top-level cabinet with everything it holds. Raises
// genErrBadParm for an unknown or nested cabinet.
void DestroyCab(ASCab cab);
// Raises genErrBadParm unless cab is a live cabinet.
ASCabRec_& CheckedCab(ASCab cab);

// Replaces key's value; the cabinet takes ownership of texts and cabinets.
void PutValue(ASCab cab, const char* key, ASCabValue_ value);
void RemoveValue(ASCab cab, const char* key);
const ASCabValue_* FindValue(ASCab cab, const char* key);

std::vector<std::uint8_t> SerializeCab(ASCab cab);
// A new top-level cabinet; raises fileErrBadFormat for a damaged form.
ASCab DeserializeCab(const std::vector<std::uint8_t>& bytes);

}  // namespace hostapp
