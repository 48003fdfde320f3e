/*
 * Gives out text handles that are the addresses of heap records held in one process-wide map, so a
 * handle can be checked by lookup before use. NewText registers a record, and DestroyText and
 * DestroyOwnedText drop it. IsLiveText, CheckedText and TextToUtf8 refuse a handle that is not in
 * the map, raising genErrBadParm where they raise. One mutex guards the map.
 */
#include "hostapp/core/host_text.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/win/system.h"
#include "sdk/except.h"

namespace hostapp {
namespace {

struct TextTable {
    std::mutex mutex;
    std::unordered_map<ASText, std::unique_ptr<ASTextRec_>> live;
};

TextTable& Table() {
    static auto* table = new TextTable;  // never destroyed: plug-in code may call in during exit
    return *table;
}

}  // namespace

ASUns32 CodePageOfScript(ASScript script) {
    if (script == kRomanScript || script == kHostEncoding1252) return win::CP_1252;
    if (script == kHostEncodingUtf8) return win::CP_UTF8;
    ASRaise(genErrBadParm);
}

ASText NewText(std::u16string text) {
    auto rec = std::make_unique<ASTextRec_>();
    rec->text = std::move(text);
    ASText handle = rec.get();
    std::lock_guard lock(Table().mutex);
    Table().live.emplace(handle, std::move(rec));
    return handle;
}

void DestroyText(ASText text) {
    if (text == nullptr) return;
    std::lock_guard lock(Table().mutex);
    auto it = Table().live.find(text);
    if (it == Table().live.end()) ASRaise(genErrBadParm);
    // Text marked ownedByCabinet can only go through DestroyOwnedText, which skips both of these
    // checks.
    if (text->ownedByCabinet) ASRaise(genErrBadParm);
    Table().live.erase(it);
}

void DestroyOwnedText(ASText text) {
    std::lock_guard lock(Table().mutex);
    Table().live.erase(text);
}

bool IsLiveText(ASText text) {
    std::lock_guard lock(Table().mutex);
    return text != nullptr && Table().live.count(text) != 0;
}

ASTextRec_& CheckedText(ASText text) {
    if (!IsLiveText(text)) ASRaise(genErrBadParm);
    return *text;
}

std::string TextToUtf8(ASText text) { return win::FromUtf16(CheckedText(text).text, win::CP_UTF8); }

}  // namespace hostapp
