/*
 * Serializes host work onto one thread. HTTP threads queue Pending tasks through Call or
 * CallInDialog and block in Wait on one mutex and condition variable. RunUiLoop, and the
 * RunDialogLoop calls that its tasks make, take these tasks and run them on the UI thread. Each
 * change to the published state goes through Bump, which raises version_ and wakes every waiter:
 * WaitState long-polls on version_, and Wait wakes on task completion, on a new modal or dialog
 * (interruptions_), or on stopping. Ask blocks the UI thread until Answer, called from an HTTP
 * thread, supplies one of the offered answers.
 */
#include "hostapp/web/hub.h"

#include <chrono>

#include "platform/ui/json.h"

namespace web {

void Hub::Bump() {
    ++version_;
    // notify_all because long polls, Call waiters and the UI loops all wait on changed_ with
    // different predicates.
    changed_.notify_all();
}

std::string ErrorJson(const std::string& message, bool later) {
    ui::Json error = {{"error", message}};
    // "later" is added only when true, so clients test whether it is present.
    if (later) error["later"] = true;
    return ui::JsonText(error);
}

ui::Json Hub::StateLocked(bool withUi) {
    ui::Json modal;
    if (modal_)
        modal = {{"id", modal_->id},
                 {"kind", modal_->kind},
                 {"caption", modal_->caption},
                 {"text", modal_->text},
                 {"answers", modal_->answers}};
    ui::Json model = model_;
    // The ui is left out when the caller holds the current one; an empty model, as before the
    // first publish, stays empty instead of gaining only a ui key.
    if (withUi && !model.empty()) model["ui"] = ui_;
    return {{"version", version_},       {"uiVersion", uiVersion_}, {"progress", progress_},
            {"modal", std::move(modal)}, {"dialogs", dialogs_},     {"downloads", downloads_},
            {"busy", !queue_.empty()},   {"model", std::move(model)}};
}

void Hub::SetModelLocked(Published published) {
    model_ = std::move(published.model);
    if (published.ui != ui_) {
        ui_ = std::move(published.ui);
        // With version_ 7 this gives uiVersion_ 8, so a browser that received state 8 passes
        // knownUi 8 and is not sent the ui again.
        uiVersion_ = version_ + 1;   // the version the caller's Bump makes
    }
}

std::string Hub::State() {
    std::lock_guard lock(mutex_);
    return ui::JsonText(StateLocked());
}

std::string Hub::WaitState(std::uint64_t since, int timeoutMs, std::uint64_t knownUi) {
    std::unique_lock lock(mutex_);
    // Returns at once when since is already behind; after a timeout the current state is sent
    // anyway.
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return version_ > since || stopping_; });
    return ui::JsonText(StateLocked(knownUi != uiVersion_));
}

static std::string StoppingError() { return ErrorJson("the server is stopping"); }
// Refusals that pass once the user has answered: "later" says so.
static std::string AlertUpError() { return ErrorJson("an alert is waiting for an answer", true); }
static std::string DialogUpError() { return ErrorJson("a dialog is open", true); }

// Waits for pending to be done; a modal or a dialog that comes up first
// answers 202 with the state that shows it.
Reply Hub::Wait(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Pending>& pending, std::uint64_t knownUi) {
    // A change in this count while waiting means the task is blocked on a modal or dialog, so the
    // request answers 202 instead of waiting on.
    const std::uint64_t interruptions = interruptions_;
    // Wakes the UI loop, which waits on the same condition variable for a queued task.
    changed_.notify_all();
    // A task under way when the server stops is seen to its end, so that its
    // requester learns what it did (a save that completes says so).
    changed_.wait(lock, [&] {
        return pending->done || interruptions_ != interruptions || (stopping_ && !pending->started);
    });
    // Not done means either interrupted, giving 202 with the state that shows the modal or dialog
    // while the task stays queued and goes on, or stopped before it started, giving 503.
    if (!pending->done)
        return stopping_ ? Reply{503, StoppingError()} : Reply{202, ui::JsonText({{"pending", true}, {"state", StateLocked()}})};
    Reply reply = std::move(pending->reply);
    // A 200 with no body gets the state as it is after the task's publish, with the members of an
    // attached object merged on top.
    if (reply.status == 200 && reply.body.empty()) {
        ui::Json state = StateLocked(knownUi != uiVersion_);
        if (reply.attached.is_object()) state.update(reply.attached);
        reply.body = ui::JsonText(state);
    }
    return reply;
}

Reply Hub::Call(Task task, std::uint64_t knownUi) {
    auto pending = std::make_shared<Pending>();
    pending->task = std::move(task);
    std::unique_lock lock(mutex_);
    // Checks in order: stopping gives 503, a modal 409, an open dialog 409; a refused task is
    // never queued.
    if (stopping_) return Reply{503, StoppingError()};
    if (modal_) return Reply{409, AlertUpError()};
    if (dialogDepth_ > 0) return Reply{409, DialogUpError()};
    // The lock is held from the push into Wait, so the UI loop cannot take the task until Wait
    // releases the mutex.
    queue_.push_back(pending);
    return Wait(lock, pending, knownUi);
}

Reply Hub::CallInDialog(Task task) {
    auto pending = std::make_shared<Pending>();
    pending->task = std::move(task);
    std::unique_lock lock(mutex_);
    if (stopping_) return Reply{503, StoppingError()};
    if (modal_) return Reply{409, AlertUpError()};
    if (dialogDepth_ == 0) return Reply{409, ErrorJson("no dialog is open")};
    dialogQueue_.push_back(pending);
    // No knownUi is passed, so a dialog reply's state includes the ui whenever uiVersion_ is
    // nonzero.
    return Wait(lock, pending);
}

// Runs one task on the UI thread; an HttpError becomes its reply.
static Reply RunTask(Hub::Task& task) {
    try {
        // Other exception types are not caught here.
        return task();
    } catch (const HttpError& e) {
        return Reply{e.status, ErrorJson(e.message)};
    }
}

// What a reply's attach gives; nothing when it fails (the reply is still
// good: the requester asks for what it misses).
static ui::Json Attach(const std::function<ui::Json()>& attach) {
    try {
        return attach();
    } catch (...) {
        // Any exception gives null; Wait merges attached only when it is an object, so nothing is
        // added.
        return {};
    }
}

// Hands a task's reply back; model (when given) goes into *into.
void Hub::Finish(const std::shared_ptr<Pending>& pending, Reply reply, const ui::Json* model, ui::Json* into) {
    std::lock_guard lock(mutex_);
    // Pops only when this task is at the front of the top-level queue; dialog tasks were taken off
    // dialogQueue_ already and are not in queue_.
    if (!queue_.empty() && queue_.front() == pending) queue_.pop_front();
    if (model != nullptr) *into = *model;
    pending->reply = std::move(reply);
    pending->done = true;
    // Bump only when a model was stored, since only that changes the published state; otherwise
    // the waiters are just woken.
    if (model != nullptr) Bump();
    else changed_.notify_all();
}

bool Hub::RunDialogLoop(const std::function<bool()>& ended, const std::function<ui::Json()>& publish) {
    {
        // publish reads host state and runs outside the mutex; only its result is stored under the
        // lock.
        const ui::Json dialogs = publish();
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        ++dialogDepth_;
        // Counts as an interruption, so a Call waiting on the task that opened this dialog answers
        // 202.
        ++interruptions_;
        dialogs_ = dialogs;
        Bump();
    }
    bool stopped = false;
    while (!ended()) {
        std::shared_ptr<Pending> pending;
        {
            std::unique_lock lock(mutex_);
            // ended() is checked only between tasks, so it has to become true through a task run
            // here or before the loop starts.
            changed_.wait(lock, [&] { return !dialogQueue_.empty() || stopping_; });
            if (stopping_) {
                stopped = true;
                break;
            }
            // Taken off at once: a dialog this task opens runs a loop of its own.
            pending = dialogQueue_.front();
            dialogQueue_.pop_front();
            // started keeps Wait from giving up on this task if the server stops now.
            pending->started = true;
        }
        Reply reply = RunTask(pending->task);
        const ui::Json dialogs = publish();
        Finish(pending, std::move(reply), &dialogs, &dialogs_);
    }
    // On stop the dialogs are published as an empty array without calling publish.
    const ui::Json dialogs = stopped ? ui::Json::array() : publish();
    std::lock_guard lock(mutex_);
    --dialogDepth_;
    if (dialogDepth_ == 0 || stopped) {
        // Leftover dialog requests are released when the last dialog closes or on stop: 503 when
        // stopping, else 409; the Bump below wakes their waiters.
        for (auto& p : dialogQueue_) p->reply = Reply{stopped ? 503 : 409, stopped ? StoppingError() : ErrorJson("the dialog has closed")}, p->done = true;
        dialogQueue_.clear();
    }
    dialogs_ = dialogs;
    Bump();
    return !stopped;
}

void Hub::RunUiLoop(const std::function<Published()>& publish, const std::function<void()>& first) {
    {
        // The first state is published before first runs and before any task.
        Published published = publish();
        std::lock_guard lock(mutex_);
        SetModelLocked(std::move(published));
        Bump();
    }
    if (first) first();
    for (;;) {
        std::shared_ptr<Pending> pending;
        {
            std::unique_lock lock(mutex_);
            // front() is read but not popped: the task stays queued while it runs and is popped
            // once it has finished.
            changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
            if (stopping_) {
                // This check comes between tasks, so none of the tasks given 503 here has started.
                for (auto& p : queue_) p->reply = Reply{503, StoppingError()}, p->done = true;
                queue_.clear();
                changed_.notify_all();
                return;
            }
            pending = queue_.front();
            pending->started = true;
        }
        Reply reply = RunTask(pending->task);
        // When the task changed something the model is published again, and attach runs after that
        // so it sees the state the reply goes with; both run outside the mutex.
        if (reply.changes) {
            Published published = publish();
            if (reply.attach) reply.attached = Attach(reply.attach);
            std::lock_guard lock(mutex_);
            // Popping, storing the model and marking done share one lock, so a waiter never sees
            // done without the new model.
            if (!queue_.empty() && queue_.front() == pending) queue_.pop_front();
            SetModelLocked(std::move(published));
            pending->reply = std::move(reply);
            pending->done = true;
            Bump();
        } else {
            Finish(pending, std::move(reply), nullptr, nullptr);
        }
    }
}

std::string Hub::Ask(Modal modal) {
    std::unique_lock lock(mutex_);
    // The last answer offered, or "ok" when none is offered; it is returned when stopping.
    const std::string cautious = modal.answers.empty() ? "ok" : modal.answers.back();
    if (stopping_) return cautious;
    // Ids rise from 1, so an Answer aimed at an earlier modal is refused.
    modal.id = nextModalId_++;
    modal_ = std::move(modal);
    answer_.reset();
    ++interruptions_;
    Bump();
    // The UI thread blocks here, inside the running task, until Answer or Stop.
    changed_.wait(lock, [&] { return answer_.has_value() || stopping_; });
    const std::string answer = answer_.value_or(cautious);
    modal_.reset();
    answer_.reset();
    Bump();
    return answer;
}

bool Hub::Answer(int id, const std::string& answer) {
    std::lock_guard lock(mutex_);
    // Refuses a wrong or stale id and a second answer to the same modal.
    if (!modal_ || modal_->id != id || answer_) return false;
    bool offered = false;
    // The answer must equal one of those offered exactly.
    for (const std::string& a : modal_->answers) offered = offered || a == answer;
    if (!offered) return false;
    answer_ = answer;
    // Only a wake-up and no Bump: the state changes when Ask clears the modal and bumps.
    changed_.notify_all();
    return true;
}

void Hub::SetProgress(ui::Json progress) {
    std::lock_guard lock(mutex_);
    progress_ = std::move(progress);
    Bump();
}

void Hub::SetDownloads(ui::Json downloads) {
    std::lock_guard lock(mutex_);
    downloads_ = std::move(downloads);
    Bump();
}

void Hub::Stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Sets the flag and wakes everyone; each loop and waiter reacts through its own predicate.
    changed_.notify_all();
}

}  // namespace web
