// PDF text strings as the plug-in writes them into annotations: UTF-16
// big-endian with the byte-order mark FE FF in front, whatever the text.
#pragma once

#include <string>

namespace scribova {

// Characters beyond the BMP become surrogate pairs; a value that is no
// Unicode scalar (a lone surrogate, above 0x10FFFF) becomes U+FFFD.
std::string PdfTextString(const std::wstring& text);

// Back from a PDF text string: UTF-16BE with its mark, or otherwise bytes
// taken one per character. Broken surrogates become U+FFFD.
std::wstring FromPdfTextString(const std::string& bytes);

}  // namespace scribova
