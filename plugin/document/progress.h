// The host's document progress bar for long work, and the host's cancel
// test (Ctrl-C in the command line, the cancel button in a browser). Both do
// nothing on a host that lacks them.
#pragma once

#include "plugin/document/acrobat_doc.h"
#include "sdk/except.h"
#include "plugin/host/calls.h"

namespace scribova {

class Progress {
public:
    explicit Progress(CAcrobatDoc& doc) {
        DURING
            present_ = doc.GetProgressMonitor();
            data_ = doc.ProgressClientData();
        HANDLER
            present_ = false;
        END_HANDLER
    }
    ~Progress() { End(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void Begin(ASInt32 duration, const char* text) {
        Call([&] {
            AVProgressBeginOperation(data_);
            begun_ = true;
            AVProgressSetDuration(duration, data_);
            AVProgressSetText(text, data_);
        });
    }
    void SetValue(ASInt32 value) { Call([&] { AVProgressSetCurrValue(value, data_); }); }
    void SetText(const char* text) { Call([&] { AVProgressSetText(text, data_); }); }
    void End() {
        if (!begun_) return;
        begun_ = false;
        Call([&] { AVProgressEndOperation(data_); });
    }

private:
    template <typename F>
    void Call(F&& f) {
        if (!present_) return;
        DURING
            f();
        HANDLER
        END_HANDLER
    }
    void* data_ = nullptr;
    bool present_ = false;
    bool begun_ = false;
};

inline bool CancelRequested() {
    bool cancelled = false;
    DURING
        cancelled = AVAppCancelRequested();
    HANDLER
        cancelled = false;   // a host without a cancel test never cancels
    END_HANDLER
    return cancelled;
}

}  // namespace scribova
