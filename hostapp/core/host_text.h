// Host text objects (ASText): Unicode text that converts to and from 8-bit
// text in a host encoding. Script 0 (Roman) is the host encoding
// Windows-1252; the encodings 1252 and 65001 (UTF-8) may also be named
// directly.
#pragma once

#include <string>

#include "sdk/types.h"

struct ASTextRec_ {
    std::u16string text;
    // Answers handed out by the getters stay valid until the text changes.
    std::string scriptCopy;
    std::u16string unicodeCopy;
    bool ownedByCabinet = false;
};

namespace hostapp {

inline constexpr ASScript kRomanScript = 0;
inline constexpr ASHostEncoding kHostEncoding1252 = 1252;
inline constexpr ASHostEncoding kHostEncodingUtf8 = 65001;

// The code page of a script or encoding number; raises genErrBadParm for one
// the host does not know.
ASUns32 CodePageOfScript(ASScript script);

ASText NewText(std::u16string text = {});
void DestroyText(ASText text);     // raises genErrBadParm for an unknown or cabinet-owned text
bool IsLiveText(ASText text);
// Destroys a text a cabinet owned (when the cabinet lets it go).
void DestroyOwnedText(ASText text);
// Raises genErrBadParm unless text is a live text object.
ASTextRec_& CheckedText(ASText text);
// Text as UTF-8, for printing.
std::string TextToUtf8(ASText text);

}  // namespace hostapp
