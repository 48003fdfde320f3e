/*
 * Decides whether a token's letters all share their capital's shape, so only size can give their
 * case, and then cases the token by its measured height against kCapitalHeightMm.
 */
#include "platform/ink/engine/letter_case.h"

#include <cctype>
#include <cstring>

namespace win::ink {

bool OnlySizeTellsCase(const std::string& text) {
    bool any = false;
    for (char c : text) {
        if (!std::isalpha(static_cast<unsigned char>(c))) continue;
        if (std::strchr("cosuvwxz", std::tolower(static_cast<unsigned char>(c))) == nullptr) return false;
        any = true;
    }
    // A token with no letters, such as digits or an empty string, gives false.
    return any;
}

std::string CaseBySize(const std::string& text, double heightMm) {
    std::string out = text;
    for (char& c : out)
        c = char(heightMm >= kCapitalHeightMm ? std::toupper(static_cast<unsigned char>(c))
                                              : std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace win::ink
