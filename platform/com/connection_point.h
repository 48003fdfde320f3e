// A connection point that an event source embeds: sinks advise and unadvise
// by cookie, and the source raises events through each sink's Invoke.
#pragma once

#include <mutex>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/variant.h"

namespace win {

class EventConnectionPoint final : public IConnectionPoint {
public:
    // container: the owner that answers FindConnectionPoint; its lifetime
    // carries this object's (AddRef/Release are delegated to it).
    EventConnectionPoint(IConnectionPointContainer* container, REFIID events);
    ~EventConnectionPoint();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // The sink must answer the event interface or IDispatch; one reference is kept.
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    // Calls Invoke(member) on every connected sink with args given in call
    // order (the DISPPARAMS are built in reverse, as Invoke expects). Sinks
    // connected while raising are called from the next event on.
    void Raise(DISPID member, std::vector<VARIANT>& args);
    // Drops every connection (when the source goes away).
    void DisconnectAll();

private:
    struct Connection {
        DWORD cookie;
        IDispatch* sink;
    };
    IConnectionPointContainer* container_;
    IID events_;
    mutable std::mutex mutex_;
    std::vector<Connection> connections_;
    DWORD nextCookie_ = 1;
};

}  // namespace win
