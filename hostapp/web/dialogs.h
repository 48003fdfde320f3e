// The dialog framework's dialogs in the browser. While a dialog is up the
// presenter runs the hub's dialog loop: the open dialogs are published as
// the framework describes them (one description for every front end) and
// the browser's actions are applied as the framework reads them (one set
// for every front end). The browser never names a path: a file chooser for
// opening takes an uploaded file, one for saving takes a bare name; either
// file lives in a folder of the server's own, and a saved one is offered to
// the browser as a download.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "hostapp/web/hub.h"

namespace httplib {
class Server;
}

namespace ui {
class ModalSession;
}

namespace web {

class DialogFront {
public:
    DialogFront(Hub& hub, std::filesystem::path scratch) : hub_(hub), scratch_(std::move(scratch)) {}
    ~DialogFront();
    DialogFront(const DialogFront&) = delete;
    DialogFront& operator=(const DialogFront&) = delete;

    // Presents dialogs from now on (until destroyed).
    void Install();
    void Routes(httplib::Server& server);
    // Publishes the files saved through a save chooser that now exist.
    void OfferDownloads();

private:
    struct Saved {
        std::string name;
        std::filesystem::path path;
        bool offered = false;
    };
    void Present(ui::ModalSession& session);
    ui::Json OpenDialogsJson();
    std::filesystem::path NewFolder(const char* prefix);

    Hub& hub_;
    std::filesystem::path scratch_;
    int folders_ = 0;           // UI thread
    std::mutex savedMutex_;
    std::map<int, Saved> saved_;
};

}  // namespace web
