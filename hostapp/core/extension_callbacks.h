// Callbacks handed to the host: each remembers the extension that made it.
// The host calls them only through Invoke, which keeps a plug-in's host error
// (or any other exception) from crossing into the host: an error that escapes
// a plug-in procedure ends that procedure without a message.
#pragma once

#include <cstdio>
#include <exception>
#include <optional>
#include <type_traits>

#include "sdk/except.h"
#include "sdk/types.h"

struct ASCallbackRec_ {
    ExtensionID owner;
    ASGenericProc proc;
    bool alive;
};

namespace hostapp {

ASCallback CreateCallback(ExtensionID owner, ASGenericProc proc);
void DestroyCallback(ASCallback callback);
// Drops every callback of an extension (at unload).
void DestroyCallbacksOf(ExtensionID owner);

// Calls callback as a procedure of type Proc. Returns the procedure's result,
// or nothing when the callback is null or the procedure raised.
template <typename Proc, typename... Args>
auto Invoke(ASCallback callback, Args&&... args) {
    using Result = std::invoke_result_t<Proc, Args...>;
    if constexpr (std::is_void_v<Result>) {
        if (callback == nullptr || !callback->alive) return false;
        try {
            reinterpret_cast<Proc>(callback->proc)(std::forward<Args>(args)...);
            return true;
        } catch (const sdk::HostError&) {
        } catch (const std::exception& e) {
            std::fprintf(stderr, "scribova-host: a plug-in procedure failed: %s\n", e.what());
        } catch (...) {
        }
        return false;
    } else {
        std::optional<Result> out;
        if (callback == nullptr || !callback->alive) return out;
        try {
            out = reinterpret_cast<Proc>(callback->proc)(std::forward<Args>(args)...);
        } catch (const sdk::HostError&) {
        } catch (const std::exception& e) {
            std::fprintf(stderr, "scribova-host: a plug-in procedure failed: %s\n", e.what());
        } catch (...) {
        }
        return out;
    }
}

}  // namespace hostapp
