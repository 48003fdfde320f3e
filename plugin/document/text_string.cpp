/*
 * Converts between wide strings and PDF text strings. PdfTextString passes each wchar_t through
 * UTF-16 and writes every unit high byte first after the mark FE FF. FromPdfTextString reverses
 * that, or, without the mark, takes each byte as one character.
 */
#include "plugin/document/text_string.h"

#include "platform/text/utf.h"

namespace scribova {

std::string PdfTextString(const std::wstring& text) {
    std::u16string units;
    for (const wchar_t c : text) utf::AppendUtf16(units, static_cast<char32_t>(c));
    // Example: L"A" gives the unit 0x0041 and so the bytes FE FF 00 41.
    std::string out = "\xFE\xFF";
    for (const char16_t unit : units) {
        out.push_back(static_cast<char>(unit >> 8));
        out.push_back(static_cast<char>(unit & 0xFF));
    }
    return out;
}

std::wstring FromPdfTextString(const std::string& bytes) {
    std::wstring out;
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFE ||
        static_cast<unsigned char>(bytes[1]) != 0xFF) {
        for (char b : bytes) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(b)));
        return out;
    }
    std::u16string units;
    // The test i + 1 < size drops a trailing odd byte, so FE FF 00 41 00 reads back as "A".
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                              static_cast<unsigned char>(bytes[i + 1])));
    for (std::size_t at = 0; at < units.size();) out.push_back(static_cast<wchar_t>(utf::NextFromUtf16(units, at)));
    return out;
}

}  // namespace scribova
