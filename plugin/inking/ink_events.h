// The dispatch interface of the ink collector's events, as an overridable
// class: Invoke unpacks the arguments by DISPID and calls the handler of that
// event. Every handler does nothing here; a sink overrides those it needs.
#pragma once

#include "platform/ink/ink.h"

namespace scribova {

class InkCollectorEvents : public win::IDispatch {
public:
    // Events (in the order of the interface's slots).
    virtual void Stroke(win::IInkCursor* cursor, win::IInkStrokeDisp* stroke, win::VARIANT_BOOL* cancel);
    virtual void CursorDown(win::IInkCursor* cursor, win::IInkStrokeDisp* stroke);
    virtual void NewPackets(win::IInkCursor* cursor, win::IInkStrokeDisp* stroke, win::LONG packetCount,
                            win::VARIANT* packetData);
    virtual void DblClick(win::VARIANT_BOOL* cancel);
    virtual void MouseMove(win::LONG button, win::LONG shift, win::LONG x, win::LONG y, win::VARIANT_BOOL* cancel);
    virtual void MouseDown(win::LONG button, win::LONG shift, win::LONG x, win::LONG y, win::VARIANT_BOOL* cancel);
    virtual void MouseUp(win::LONG button, win::LONG shift, win::LONG x, win::LONG y, win::VARIANT_BOOL* cancel);
    virtual void MouseWheel(win::LONG button, win::LONG shift, win::LONG delta, win::LONG x, win::LONG y,
                            win::VARIANT_BOOL* cancel);
    virtual void NewInAirPackets(win::IInkCursor* cursor, win::LONG packetCount, win::VARIANT* packetData);
    virtual void CursorButtonDown(win::IInkCursor* cursor, win::IDispatch* button);
    virtual void CursorButtonUp(win::IInkCursor* cursor, win::IDispatch* button);
    virtual void CursorInRange(win::IInkCursor* cursor, win::VARIANT_BOOL newCursor, win::VARIANT buttonsState);
    virtual void CursorOutOfRange(win::IInkCursor* cursor);
    virtual void SystemGesture(win::IInkCursor* cursor, win::LONG id, win::LONG x, win::LONG y, win::LONG modifier,
                               win::BSTR character, win::LONG cursorMode);
    virtual void Gesture(win::IInkCursor* cursor, win::IInkStrokes* strokes, win::VARIANT gestures,
                         win::VARIANT_BOOL* cancel);
    virtual void TabletAdded(win::IDispatch* tablet);
    virtual void TabletRemoved(win::LONG tabletId);

    // IDispatch: no type information; Invoke answers S_OK for every call.
    win::HRESULT GetTypeInfoCount(win::UINT* count) override;
    win::HRESULT GetTypeInfo(win::UINT index, win::LCID locale, win::ITypeInfo** info) override;
    win::HRESULT GetIDsOfNames(win::REFIID iid, win::LPOLESTR* names, win::UINT count, win::LCID locale,
                               win::DISPID* ids) override;
    win::HRESULT Invoke(win::DISPID member, win::REFIID iid, win::LCID locale, win::WORD flags,
                        win::DISPPARAMS* params, win::VARIANT* result, win::EXCEPINFO* exception,
                        win::UINT* argError) override;

protected:
    ~InkCollectorEvents() = default;

private:
    void DispatchStroke(win::DISPPARAMS& params);
    void DispatchCursorDown(win::DISPPARAMS& params);
    void DispatchNewPackets(win::DISPPARAMS& params);
};

}  // namespace scribova
