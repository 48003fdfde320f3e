/*
 * Turns the ink collector's IDispatch event calls into calls of typed virtual handlers that a
 * derived sink overrides. Invoke picks an unpacking routine by DISPID. Each routine checks the
 * argument count, reads the arguments in call order through Arg, queries dispatch arguments for
 * their ink interfaces and calls the matching handler. Only the stroke, cursor-down and
 * new-packets events are unpacked; the other handlers run only when called directly.
 */
#include "plugin/inking/ink_events.h"

namespace scribova {

using namespace win;

// Each default handler ignores its arguments, so a sink that does not override one leaves any
// cancel flag unchanged.
void InkCollectorEvents::Stroke(IInkCursor*, IInkStrokeDisp*, VARIANT_BOOL*) {}
void InkCollectorEvents::CursorDown(IInkCursor*, IInkStrokeDisp*) {}
void InkCollectorEvents::NewPackets(IInkCursor*, IInkStrokeDisp*, LONG, VARIANT*) {}
void InkCollectorEvents::DblClick(VARIANT_BOOL*) {}
void InkCollectorEvents::MouseMove(LONG, LONG, LONG, LONG, VARIANT_BOOL*) {}
void InkCollectorEvents::MouseDown(LONG, LONG, LONG, LONG, VARIANT_BOOL*) {}
void InkCollectorEvents::MouseUp(LONG, LONG, LONG, LONG, VARIANT_BOOL*) {}
void InkCollectorEvents::MouseWheel(LONG, LONG, LONG, LONG, LONG, VARIANT_BOOL*) {}
void InkCollectorEvents::NewInAirPackets(IInkCursor*, LONG, VARIANT*) {}
void InkCollectorEvents::CursorButtonDown(IInkCursor*, IDispatch*) {}
void InkCollectorEvents::CursorButtonUp(IInkCursor*, IDispatch*) {}
void InkCollectorEvents::CursorInRange(IInkCursor*, VARIANT_BOOL, VARIANT) {}
void InkCollectorEvents::CursorOutOfRange(IInkCursor*) {}
void InkCollectorEvents::SystemGesture(IInkCursor*, LONG, LONG, LONG, LONG, BSTR, LONG) {}
void InkCollectorEvents::Gesture(IInkCursor*, IInkStrokes*, VARIANT, VARIANT_BOOL*) {}
void InkCollectorEvents::TabletAdded(IDispatch*) {}
void InkCollectorEvents::TabletRemoved(LONG) {}

// Type information and name lookup answer E_NOTIMPL, so callers can reach the events only by
// DISPID through Invoke.
HRESULT InkCollectorEvents::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT InkCollectorEvents::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT InkCollectorEvents::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

namespace {

// Argument i in call order (DISPPARAMS hold them in reverse).
VARIANT* Arg(DISPPARAMS& params, UINT i) { return &params.rgvarg[params.cArgs - 1 - i]; }

// The argument's interface of type T, or null when it is not a dispatch
// pointer answering iid. The pointer is borrowed for the call.
template <typename T>
ComPtr<T> DispatchArg(DISPPARAMS& params, UINT i, REFIID iid) {
    // Stays null unless the variant holds a non-null dispatch pointer and the query succeeds, so
    // handlers receive null for any other argument.
    ComPtr<T> out;
    VARIANT* v = Arg(params, i);
    if (v->vt == VT_DISPATCH && v->pdispVal) v->pdispVal->QueryInterface(iid, out.PutVoid());
    return out;
}

}  // namespace

void InkCollectorEvents::DispatchStroke(DISPPARAMS& params) {
    // With too few arguments the event is dropped and no handler runs. With cArgs 3, argument 0
    // (the cursor) is rgvarg[2] and the cancel flag is rgvarg[0].
    if (params.cArgs < 3) return;
    auto cursor = DispatchArg<IInkCursor>(params, 0, IID_IInkCursor);
    auto stroke = DispatchArg<IInkStrokeDisp>(params, 1, IID_IInkStrokeDisp);
    VARIANT* cancel = Arg(params, 2);
    // The handler gets a writable cancel flag only when the argument is a by-reference
    // VARIANT_BOOL; otherwise it gets null.
    Stroke(cursor.Get(), stroke.Get(), cancel->vt == (VT_BYREF | VT_BOOL) ? cancel->pboolVal : nullptr);
}

void InkCollectorEvents::DispatchCursorDown(DISPPARAMS& params) {
    if (params.cArgs < 2) return;
    auto cursor = DispatchArg<IInkCursor>(params, 0, IID_IInkCursor);
    auto stroke = DispatchArg<IInkStrokeDisp>(params, 1, IID_IInkStrokeDisp);
    CursorDown(cursor.Get(), stroke.Get());
}

void InkCollectorEvents::DispatchNewPackets(DISPPARAMS& params) {
    if (params.cArgs < 4) return;
    auto cursor = DispatchArg<IInkCursor>(params, 0, IID_IInkCursor);
    auto stroke = DispatchArg<IInkStrokeDisp>(params, 1, IID_IInkStrokeDisp);
    VARIANT* count = Arg(params, 2);
    VARIANT* data = Arg(params, 3);
    // A packet count of any type other than a 4-byte integer drops the event.
    if (count->vt != VT_I4) return;
    // Packet data passed by reference to a variant is unwrapped, so the handler sees the inner
    // variant rather than the reference.
    if (data->vt == (VT_BYREF | VT_VARIANT)) data = data->pvarVal;
    NewPackets(cursor.Get(), stroke.Get(), count->lVal, data);
}

HRESULT InkCollectorEvents::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) {
    // A null argument block cannot be unpacked; the call still succeeds.
    if (!params) return S_OK;
    switch (member) {
        case DISPID_ICEStroke: DispatchStroke(*params); break;
        case DISPID_ICECursorDown: DispatchCursorDown(*params); break;
        case DISPID_ICENewPackets: DispatchNewPackets(*params); break;
        // The other events have no handler of ours; the base's do nothing.
        default: break;
    }
    return S_OK;
}

}  // namespace scribova
