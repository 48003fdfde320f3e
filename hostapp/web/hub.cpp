#include "hostapp/web/hub.h"

#include <chrono>

#include "hostapp/core/json.h"

namespace web {

void Hub::Bump() {
    ++version_;
    changed_.notify_all();
}

std::string Hub::StateLocked(bool withUi) {
    std::string modal = "null";
    if (modal_) {
        modal = "{\"id\":" + std::to_string(modal_->id) + ",\"kind\":" + hostapp::JsonString(modal_->kind) +
                ",\"caption\":" + hostapp::JsonString(modal_->caption) + ",\"text\":" + hostapp::JsonString(modal_->text) +
                ",\"answers\":[";
        for (size_t i = 0; i < modal_->answers.size(); ++i)
            modal += (i ? "," : "") + hostapp::JsonString(modal_->answers[i]);
        modal += "]}";
    }
    std::string model = model_;
    if (withUi && model.size() > 2) model.insert(model.size() - 1, ",\"ui\":" + ui_);
    return "{\"version\":" + std::to_string(version_) + ",\"uiVersion\":" + std::to_string(uiVersion_) +
           ",\"progress\":" + progress_ + ",\"modal\":" + modal + ",\"dialogs\":" + dialogs_ +
           ",\"downloads\":" + downloads_ + ",\"busy\":" + (queue_.empty() ? "false" : "true") + ",\"model\":" + model +
           "}";
}

void Hub::SetModelLocked(Published published) {
    model_ = std::move(published.model);
    if (published.ui != ui_) {
        ui_ = std::move(published.ui);
        uiVersion_ = version_ + 1;   // the version the caller's Bump makes
    }
}

std::string Hub::State() {
    std::lock_guard lock(mutex_);
    return StateLocked();
}

std::string Hub::WaitState(std::uint64_t since, int timeoutMs, std::uint64_t knownUi) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return version_ > since || stopping_; });
    return StateLocked(knownUi != uiVersion_);
}

constexpr const char* kStopping = "{\"error\":\"the server is stopping\"}";
// Refusals that pass once the user has answered: "later" says so.
constexpr const char* kAlertUp = "{\"error\":\"an alert is waiting for an answer\",\"later\":true}";
constexpr const char* kDialogUp = "{\"error\":\"a dialog is open\",\"later\":true}";

// Waits for pending to be done; a modal or a dialog that comes up first
// answers 202 with the state that shows it.
Reply Hub::Wait(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Pending>& pending, std::uint64_t knownUi) {
    const std::uint64_t interruptions = interruptions_;
    changed_.notify_all();
    // A task under way when the server stops is seen to its end, so that its
    // requester learns what it did (a save that completes says so).
    changed_.wait(lock, [&] {
        return pending->done || interruptions_ != interruptions || (stopping_ && !pending->started);
    });
    if (!pending->done)
        return stopping_ ? Reply{503, kStopping} : Reply{202, "{\"pending\":true,\"state\":" + StateLocked() + "}"};
    Reply reply = std::move(pending->reply);
    if (reply.status == 200 && reply.body.empty()) {
        reply.body = StateLocked(knownUi != uiVersion_);
        if (!reply.attached.empty()) reply.body.insert(reply.body.size() - 1, "," + reply.attached);
    }
    return reply;
}

Reply Hub::Call(Task task, std::uint64_t knownUi) {
    auto pending = std::make_shared<Pending>();
    pending->task = std::move(task);
    std::unique_lock lock(mutex_);
    if (stopping_) return Reply{503, kStopping};
    if (modal_) return Reply{409, kAlertUp};
    if (dialogDepth_ > 0) return Reply{409, kDialogUp};
    queue_.push_back(pending);
    return Wait(lock, pending, knownUi);
}

Reply Hub::CallInDialog(Task task) {
    auto pending = std::make_shared<Pending>();
    pending->task = std::move(task);
    std::unique_lock lock(mutex_);
    if (stopping_) return Reply{503, kStopping};
    if (modal_) return Reply{409, kAlertUp};
    if (dialogDepth_ == 0) return Reply{409, "{\"error\":\"no dialog is open\"}"};
    dialogQueue_.push_back(pending);
    return Wait(lock, pending);
}

// Runs one task on the UI thread; an HttpError becomes its reply.
static Reply RunTask(Hub::Task& task) {
    try {
        return task();
    } catch (const HttpError& e) {
        return Reply{e.status, "{\"error\":" + hostapp::JsonString(e.message) + "}"};
    }
}

// What a reply's attach gives; nothing when it fails (the reply is still
// good: the requester asks for what it misses).
static std::string Attach(const std::function<std::string()>& attach) {
    try {
        return attach();
    } catch (...) {
        return {};
    }
}

// Hands a task's reply back; model (when given) goes into *into.
void Hub::Finish(const std::shared_ptr<Pending>& pending, Reply reply, const std::string* model, std::string* into) {
    std::lock_guard lock(mutex_);
    if (!queue_.empty() && queue_.front() == pending) queue_.pop_front();
    if (model != nullptr) *into = *model;
    pending->reply = std::move(reply);
    pending->done = true;
    if (model != nullptr) Bump();
    else changed_.notify_all();
}

bool Hub::RunDialogLoop(const std::function<bool()>& ended, const std::function<std::string()>& publish) {
    {
        const std::string dialogs = publish();
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        ++dialogDepth_;
        ++interruptions_;
        dialogs_ = dialogs;
        Bump();
    }
    bool stopped = false;
    while (!ended()) {
        std::shared_ptr<Pending> pending;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !dialogQueue_.empty() || stopping_; });
            if (stopping_) {
                stopped = true;
                break;
            }
            // Taken off at once: a dialog this task opens runs a loop of its own.
            pending = dialogQueue_.front();
            dialogQueue_.pop_front();
            pending->started = true;
        }
        Reply reply = RunTask(pending->task);
        const std::string dialogs = publish();
        Finish(pending, std::move(reply), &dialogs, &dialogs_);
    }
    const std::string dialogs = stopped ? "[]" : publish();
    std::lock_guard lock(mutex_);
    --dialogDepth_;
    if (dialogDepth_ == 0 || stopped) {
        for (auto& p : dialogQueue_) p->reply = Reply{stopped ? 503 : 409, stopped ? kStopping : "{\"error\":\"the dialog has closed\"}"}, p->done = true;
        dialogQueue_.clear();
    }
    dialogs_ = dialogs;
    Bump();
    return !stopped;
}

void Hub::RunUiLoop(const std::function<Published()>& publish, const std::function<void()>& first) {
    {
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
            changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
            if (stopping_) {
                for (auto& p : queue_) p->reply = Reply{503, "{\"error\":\"the server is stopping\"}"}, p->done = true;
                queue_.clear();
                changed_.notify_all();
                return;
            }
            pending = queue_.front();
            pending->started = true;
        }
        Reply reply = RunTask(pending->task);
        if (reply.changes) {
            Published published = publish();
            if (reply.attach) reply.attached = Attach(reply.attach);
            std::lock_guard lock(mutex_);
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
    const std::string cautious = modal.answers.empty() ? "ok" : modal.answers.back();
    if (stopping_) return cautious;
    modal.id = nextModalId_++;
    modal_ = std::move(modal);
    answer_.reset();
    ++interruptions_;
    Bump();
    changed_.wait(lock, [&] { return answer_.has_value() || stopping_; });
    const std::string answer = answer_.value_or(cautious);
    modal_.reset();
    answer_.reset();
    Bump();
    return answer;
}

bool Hub::Answer(int id, const std::string& answer) {
    std::lock_guard lock(mutex_);
    if (!modal_ || modal_->id != id || answer_) return false;
    bool offered = false;
    for (const std::string& a : modal_->answers) offered = offered || a == answer;
    if (!offered) return false;
    answer_ = answer;
    changed_.notify_all();
    return true;
}

void Hub::SetProgress(std::string json) {
    std::lock_guard lock(mutex_);
    progress_ = std::move(json);
    Bump();
}

void Hub::SetDownloads(std::string json) {
    std::lock_guard lock(mutex_);
    downloads_ = std::move(json);
    Bump();
}

void Hub::Stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
}

}  // namespace web
