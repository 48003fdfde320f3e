/*
 * Implements a connection point that lives inside its container: reference counting is forwarded
 * to the container, Advise stores each sink's dispatch interface under a new cookie, and Unadvise
 * and DisconnectAll release those interfaces. Raise calls Invoke on a snapshot of the sinks. One
 * mutex guards the list, but every sink call and Release runs with it unlocked, so sinks may
 * advise or unadvise from inside an event.
 */
#include "platform/com/connection_point.h"

#include <algorithm>

namespace win {

EventConnectionPoint::EventConnectionPoint(IConnectionPointContainer* container, REFIID events)
    : container_(container), events_(events) {}

EventConnectionPoint::~EventConnectionPoint() { DisconnectAll(); }

HRESULT EventConnectionPoint::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        AddRef();
        *object = static_cast<IConnectionPoint*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

// The object keeps no count of its own, so its lifetime is its container's; references handed out
// here keep the container alive.
ULONG EventConnectionPoint::AddRef() { return container_->AddRef(); }
ULONG EventConnectionPoint::Release() { return container_->Release(); }

HRESULT EventConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = events_;
    return S_OK;
}

HRESULT EventConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    container_->AddRef();
    *container = container_;
    return S_OK;
}

HRESULT EventConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    IDispatch* dispatch = nullptr;
    // The event interface is tried first, then plain IDispatch; the reference that the successful
    // query returns is the one the connection keeps.
    if (FAILED(sink->QueryInterface(events_, reinterpret_cast<void**>(&dispatch))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        return CONNECT_E_CANNOTCONNECT;
    }
    if (!dispatch) return CONNECT_E_CANNOTCONNECT;
    std::lock_guard lock(mutex_);
    *cookie = nextCookie_++;
    connections_.push_back({*cookie, dispatch});
    return S_OK;
}

HRESULT EventConnectionPoint::Unadvise(DWORD cookie) {
    IDispatch* sink = nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(connections_.begin(), connections_.end(),
                                        [cookie](const Connection& c) { return c.cookie == cookie; });
        if (found == connections_.end()) return CONNECT_E_NOCONNECTION;
        sink = found->sink;
        connections_.erase(found);
    }
    // Released after the lock is dropped, because the final Release can run sink code that calls
    // back into this object.
    sink->Release();
    return S_OK;
}

void EventConnectionPoint::Raise(DISPID member, std::vector<VARIANT>& args) {
    std::vector<IDispatch*> sinks;
    {
        std::lock_guard lock(mutex_);
        for (const Connection& c : connections_) {
            // Each sink is AddRef'd under the lock, so an Unadvise during the calls below cannot
            // free it before its Invoke.
            c.sink->AddRef();
            sinks.push_back(c.sink);
        }
    }
    // Invoke takes arguments last-first: for args {cursor, stroke, cancel}, rgvarg[0] is cancel
    // and rgvarg[2] is cursor.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params;
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    for (IDispatch* sink : sinks) {
        VARIANT result;
        sink->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        VariantClear(&result);
        sink->Release();
    }
}

void EventConnectionPoint::DisconnectAll() {
    std::vector<Connection> dropped;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the list in one step under the lock; the releases then run unlocked.
        dropped.swap(connections_);
    }
    for (const Connection& c : dropped) c.sink->Release();
}

}  // namespace win
