/*
 * One process-wide setting handler lives behind a mutex: SetSettingHandler swaps it in, and
 * ApplySetting calls a copy of it.
 */
#include "platform/win/scripted_settings.h"

#include <mutex>

namespace win {
namespace {

std::mutex& HandlerMutex() {
    static std::mutex mutex;
    return mutex;
}

SettingHandler& Handler() {
    static SettingHandler handler;
    return handler;
}

}  // namespace

SettingHandler SetSettingHandler(SettingHandler handler) {
    std::lock_guard lock(HandlerMutex());
    std::swap(Handler(), handler);
    return handler;
}

bool ApplySetting(const std::string& name, const std::string& value, std::string& why) {
    SettingHandler handler;
    {
        std::lock_guard lock(HandlerMutex());
        // The handler is copied here and called outside the lock, so it may itself call
        // SetSettingHandler without deadlocking.
        handler = Handler();
    }
    if (!handler) {
        why = "no plug-in takes settings";
        return false;
    }
    why = handler(name, value);
    return why.empty();
}

}  // namespace win
