/*
 * Hands a help request to the installed presenter once the file is known to exist as a regular
 * file, and prints it on standard output when no presenter is installed.
 */
#include "platform/win/help.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace win {
namespace {

std::mutex& PresenterLock() {
    static std::mutex lock;
    return lock;
}

HelpPresenter& Presenter() {
    static HelpPresenter presenter;
    return presenter;
}

BOOL PrintRequest(const HelpRequest& request) {
    std::printf("help: %s\n", request.file);
    std::fflush(stdout);
    return TRUE;
}

}  // namespace

HelpPresenter SetHelpPresenter(HelpPresenter presenter) {
    std::lock_guard<std::mutex> guard(PresenterLock());
    HelpPresenter previous = std::move(Presenter());
    Presenter() = std::move(presenter);
    return previous;
}

BOOL ShowHelpFile(HWND owner, const char* file, UINT command) {
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The presenter is copied under the lock and called after the lock is released, so a presenter
    // may install another presenter or show help itself without blocking on the lock.
    HelpPresenter presenter;
    {
        std::lock_guard<std::mutex> guard(PresenterLock());
        presenter = Presenter();
    }
    const HelpRequest request{owner, file, command};
    return presenter ? presenter(request) : PrintRequest(request);
}

}  // namespace win
