// Where the browser front end's threads meet the host's one user-interface
// thread. HTTP requests arrive on the server's threads; every piece of host
// work is handed to the UI thread as a task and run there in order (MuPDF's
// context and the plug-in are single-threaded). The UI thread publishes the
// model's state after each task; a modal alert or message box, shown while a
// task runs, is published too and answered from an HTTP thread. A dialog
// that a task opens runs a loop of its own on the UI thread: it takes the
// tasks sent for dialogs (the user's actions on it) until it has ended.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/json.h"

namespace web {

struct Reply {
    Reply() = default;
    Reply(int status, std::string body, std::string contentType = "application/json")
        : status(status), body(std::move(body)), contentType(std::move(contentType)) {}

    int status = 200;
    std::string body;            // empty with status 200: the state, as JSON
    std::string contentType = "application/json";
    std::string fileName;        // set: sent as a download of that name
    bool changes = true;         // false: the model need not be published again
    // Run on the UI thread once the state after the task is published; the
    // members of the object it gives go into the state sent back with this
    // reply: what the requester needs next, sent along.
    std::function<ui::Json()> attach;
    ui::Json attached;
};

// An error the front end reports to the browser with an HTTP status.
struct HttpError {
    int status;
    std::string message;
};

// The body of an error reply: {"error": message}, with "later": true when
// the request may pass once the user has answered.
std::string ErrorJson(const std::string& message, bool later = false);

// An alert or message box waiting for the user.
struct Modal {
    int id = 0;
    std::string kind;                    // "note", "confirm" or "box"
    std::string caption;
    std::string text;
    std::vector<std::string> answers;    // the answers it offers ("ok", "yes", ...)
};

// The model as published after a task: its user interface (menus,
// toolbars, tools: most of its size, and seldom changed) apart, so that a
// browser that has it already is not sent it again.
struct Published {
    ui::Json model = ui::Json::object();   // without "ui"
    ui::Json ui;
};

class Hub {
public:
    using Task = std::function<Reply()>;

    // HTTP threads. Runs task on the UI thread and waits for it and the
    // state published after it. Refuses with 409 while a modal or a dialog
    // is up (the error JSON says "later": true), with 503 once stopping (a
    // task already under way is waited for); answers 202 when a modal or a dialog
    // comes up while it waits (the task goes on once it is answered).
    // knownUi: the "uiVersion" of the state whose user interface the
    // requester holds (0: none); the state it gets back leaves the user
    // interface out when that is still the current one.
    Reply Call(Task task, std::uint64_t knownUi = 0);
    // Runs task in the loop of the innermost open dialog, as Call does;
    // refuses with 409 when no dialog is open or a modal is up.
    Reply CallInDialog(Task task);
    // The state as JSON once its version is past since (or at once when it
    // already is), else after timeoutMs: {"version":..,"uiVersion":..,
    // "progress":..,"modal":..,...,"model":{...}}; the model's "ui" is left
    // out when knownUi is the current uiVersion.
    std::string WaitState(std::uint64_t since, int timeoutMs, std::uint64_t knownUi = 0);
    std::string State();
    // Answers the modal with this id; false when no such modal waits or it
    // does not offer the answer.
    bool Answer(int id, const std::string& answer);

    // The UI thread. Runs tasks until Stop; publish builds the model's state
    // after each task. first runs once, after the first state is published
    // and before any task (requests that come meanwhile wait for it).
    void RunUiLoop(const std::function<Published()>& publish, const std::function<void()>& first = {});
    // Shows a modal and waits for its answer; on stopping, answers the
    // cautious answer (the last one offered).
    std::string Ask(Modal modal);
    // Runs the tasks sent with CallInDialog until ended() is true; publish
    // gives the open dialogs as JSON (an array), published after each task.
    // False when the server stops first.
    bool RunDialogLoop(const std::function<bool()>& ended, const std::function<ui::Json()>& publish);
    // Progress of the running task (shown while the UI thread works).
    void SetProgress(ui::Json progress);
    // Files the browser may download (an array).
    void SetDownloads(ui::Json downloads);

    // Any thread.
    void Stop();

private:
    struct Pending {
        Task task;
        Reply reply;
        bool started = false;   // the UI thread runs it
        bool done = false;
    };
    ui::Json StateLocked(bool withUi = true);
    void Bump();
    Reply Wait(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Pending>& pending, std::uint64_t knownUi = 0);
    void Finish(const std::shared_ptr<Pending>& pending, Reply reply, const ui::Json* model, ui::Json* into);
    void SetModelLocked(Published published);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Pending>> queue_;
    std::deque<std::shared_ptr<Pending>> dialogQueue_;
    int dialogDepth_ = 0;
    std::uint64_t interruptions_ = 0;   // modals and dialogs opened so far
    ui::Json dialogs_ = ui::Json::array();
    ui::Json downloads_ = ui::Json::array();
    std::uint64_t version_ = 1;
    ui::Json model_ = ui::Json::object();
    ui::Json ui_;
    std::uint64_t uiVersion_ = 0;   // the version that brought the current ui_
    ui::Json progress_;
    std::optional<Modal> modal_;
    std::optional<std::string> answer_;
    int nextModalId_ = 1;
    bool stopping_ = false;
};

}  // namespace web
