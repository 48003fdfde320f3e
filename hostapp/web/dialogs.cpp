/*
 * Presents the host's modal dialog sessions in the browser. Install makes DialogFront the dialog
 * presenter; each presented session runs the hub's dialog loop until it ends, republishing the
 * open dialogs and any saved files now ready. The routes act on the innermost session, named by
 * its depth, through Hub::CallInDialog. File choosers see only paths in the server's scratch
 * folders: uploads are stored there for opening, saves are written there and then offered as
 * downloads by id. saved_ is shared between the dialog loop and the HTTP threads under
 * savedMutex_.
 */
#include "hostapp/web/dialogs.h"

#include <httplib.h>

#include <fstream>
#include <sstream>

#include "platform/ui/json.h"
#include "hostapp/web/http_util.h"
#include "platform/ui/session.h"

namespace web {
namespace {

namespace fs = std::filesystem;

ui::ModalSession& FrontSession(int depth) {
    const std::vector<ui::ModalSession*> open = ui::OpenSessions();
    if (open.empty()) throw HttpError{409, "no dialog is open"};
    // The depth must equal the innermost session's, so an action aimed at a dialog that has since
    // closed or been covered is refused with 409 rather than reaching another.
    if (ui::SessionDepth(open.back()) != depth) throw HttpError{409, "that dialog is no longer in front"};
    return *open.back();
}

void Apply(ui::ModalSession& session, const ui::UserAction& action) {
    const ui::ActionResult result = session.Apply(action);
    // The session's refusal text goes back as a 422.
    if (!result.done) throw HttpError{422, result.refusal};
}

ui::ModalSession& FileChooser(int depth, ui::SessionKind kind) {
    ui::ModalSession& session = FrontSession(depth);
    if (session.State().kind != kind)
        throw HttpError{409, kind == ui::SessionKind::FileOpen ? "no file chooser for opening is in front"
                                                               : "no file chooser for saving is in front"};
    return session;
}

ui::UserAction FileAction(const fs::path& path) {
    ui::UserAction action;
    action.kind = ui::ActionKind::File;
    action.text = path.string();
    return action;
}

}  // namespace

// Cleared so no dialog reaches a destroyed front.
DialogFront::~DialogFront() { ui::SetDialogPresenter({}); }

void DialogFront::Install() {
    ui::SetDialogPresenter([this](ui::ModalSession& session) { Present(session); });
}

// Returning before the session has ended abandons it (as Cancel): so it
// goes when the server stops.
void DialogFront::Present(ui::ModalSession& session) {
    // The first callable ends the loop once the session ends; the second builds what is published
    // on each pass.
    hub_.RunDialogLoop([&session] { return session.Ended(); },
                       [this] {
                           OfferDownloads();
                           return OpenDialogsJson();
                       });
}

// A session that has ended stays listed until its presenter returns.
ui::Json DialogFront::OpenDialogsJson() {
    ui::Json dialogs = ui::Json::array();
    for (const ui::ModalSession* s : ui::OpenSessions())
        if (!s->Ended()) dialogs.push_back(ui::StateJson(s->State()));
    return dialogs;
}

fs::path DialogFront::NewFolder(const char* prefix) {
    // folders_ counts every folder of both kinds, so each chooser action gets its own: the third
    // is "chosen-3" or "saved-3", and equal file names never collide.
    const fs::path folder = scratch_ / (prefix + std::to_string(++folders_));
    fs::create_directory(folder);
    return folder;
}

void DialogFront::OfferDownloads() {
    std::lock_guard lock(savedMutex_);
    bool changed = false;
    ui::Json downloads = ui::Json::array();
    for (auto& [id, file] : saved_) {
        std::error_code ec;
        // A file is offered once it exists as a regular file (ec keeps a missing one from
        // throwing); the list is sent only when a new one is offered.
        if (!file.offered && fs::is_regular_file(file.path, ec)) changed = file.offered = true;
        if (file.offered) downloads.push_back({{"id", id}, {"name", file.name}});
    }
    if (changed) hub_.SetDownloads(std::move(downloads));
}

void DialogFront::Routes(httplib::Server& server) {
    using httplib::Request;
    using httplib::Response;
    // The request is copied into shared ownership so the callable handed to CallInDialog carries
    // its own request; GuardHostErrors wraps the body.
    auto inDialog = [this](auto body) {
        return [this, body](const Request& req, Response& res) {
            auto copy = std::make_shared<Request>(req);
            Send(res, hub_.CallInDialog([body, copy]() { return GuardHostErrors([&] { return body(*copy); }); }));
        };
    };
    // Any action of the set but "file": the browser names no path.
    server.Post("/api/dialog", [inDialog](const Request& req, Response& res) {
        std::string error;
        std::optional<ui::UserAction> action;
        // Parsed before entering the dialog: a bad action is answered 400 at once.
        try {
            action = ui::ActionFromJson(Param(req, "action"), error);
            if (!action) throw HttpError{400, error};
            // A browser never names a path on the server; only the routes below make file actions.
            if (action->kind == ui::ActionKind::File)
                throw HttpError{400, "a file chooser takes an uploaded file or a file name, never a path"};
        } catch (const HttpError& e) {
            Send(res, Reply{e.status, ErrorJson(e.message)});
            return;
        }
        inDialog([a = *action](const Request& r) -> Reply {
            Apply(FrontSession(IntParam(r, "depth", 1, 1000)), a);
            return {};
        })(req, res);
    });
    // A file chosen for opening: its bytes, stored in a folder of the server's.
    server.Post("/api/dialog-file", inDialog([this](const Request& req) -> Reply {
        ui::ModalSession& chooser = FileChooser(IntParam(req, "depth", 1, 1000), ui::SessionKind::FileOpen);
        if (!req.is_multipart_form_data() || !req.has_file("file")) throw HttpError{400, "want a file in field 'file'"};
        const httplib::MultipartFormData file = req.get_file_value("file");
        // An unusable upload name falls back to "file".
        const fs::path path = NewFolder("chosen-") / SafeFileName(file.filename, "file");
        StoreFile(path, file.content);
        Apply(chooser, FileAction(path));
        return {};
    }));
    // A name for saving: the file is written in a folder of the server's and
    // offered as a download once it exists.
    server.Post("/api/dialog-save", inDialog([this](const Request& req) -> Reply {
        ui::ModalSession& chooser = FileChooser(IntParam(req, "depth", 1, 1000), ui::SessionKind::FileSave);
        const ui::DialogState state = chooser.State();
        std::string name = SafeFileName(Param(req, "name"), "file");
        // A name without extension gets the chooser's default: "report" with "pdf" becomes
        // "report.pdf".
        if (!state.defaultExt.empty() && !fs::path(name).has_extension()) name += "." + state.defaultExt;
        const fs::path path = NewFolder("saved-") / name;
        Apply(chooser, FileAction(path));
        // Listed only when the path ended the chooser, under the id of the folder just made.
        if (chooser.Ended()) {
            std::lock_guard lock(savedMutex_);
            saved_[folders_] = Saved{name, path};
        }
        return {};
    }));
    // Read on the HTTP thread: the file was written before it was offered.
    server.Get("/api/saved", [this](const Request& req, Response& res) {
        try {
            const int id = IntParam(req, "id", 1, 1 << 30);
            Saved file;
            {
                std::lock_guard lock(savedMutex_);
                auto found = saved_.find(id);
                // A file not yet offered answers 404, so nothing is served before it has been
                // written.
                if (found == saved_.end() || !found->second.offered) throw HttpError{404, "no such saved file"};
                // Copied under the lock; the file is read after it is released.
                file = found->second;
            }
            std::ifstream in(file.path, std::ios::binary);
            // 410 when the file was removed after being offered.
            if (!in) throw HttpError{410, "the saved file is gone"};
            std::ostringstream bytes;
            bytes << in.rdbuf();
            Reply reply{200, bytes.str(), "application/octet-stream"};
            reply.fileName = file.name;
            Send(res, reply);
        } catch (const HttpError& e) {
            Send(res, Reply{e.status, ErrorJson(e.message)});
        }
    });
}

}  // namespace web
