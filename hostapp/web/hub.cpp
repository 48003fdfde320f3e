#include "hostapp/web/hub.h"

#include <chrono>

#include "hostapp/core/json.h"

namespace web {

void Hub::Bump() {
    ++version_;
    changed_.notify_all();
}

std::string Hub::StateLocked() {
    std::string modal = "null";
    if (modal_) {
        modal = "{\"id\":" + std::to_string(modal_->id) + ",\"kind\":" + hostapp::JsonString(modal_->kind) +
                ",\"caption\":" + hostapp::JsonString(modal_->caption) + ",\"text\":" + hostapp::JsonString(modal_->text) +
                ",\"answers\":[";
        for (size_t i = 0; i < modal_->answers.size(); ++i)
            modal += (i ? "," : "") + hostapp::JsonString(modal_->answers[i]);
        modal += "]}";
    }
    return "{\"version\":" + std::to_string(version_) + ",\"progress\":" + progress_ + ",\"modal\":" + modal +
           ",\"busy\":" + (queue_.empty() ? "false" : "true") + ",\"model\":" + model_ + "}";
}

std::string Hub::State() {
    std::lock_guard lock(mutex_);
    return StateLocked();
}

std::string Hub::WaitState(std::uint64_t since, int timeoutMs) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return version_ > since || stopping_; });
    return StateLocked();
}

Reply Hub::Call(Task task) {
    auto pending = std::make_shared<Pending>();
    pending->task = std::move(task);
    std::unique_lock lock(mutex_);
    if (stopping_) return Reply{503, "{\"error\":\"the server is stopping\"}"};
    if (modal_) return Reply{409, "{\"error\":\"an alert is waiting for an answer\"}"};
    queue_.push_back(pending);
    changed_.notify_all();
    changed_.wait(lock, [&] { return pending->done || modal_ || stopping_; });
    if (!pending->done) {
        return Reply{stopping_ ? 503 : 202,
                     stopping_ ? "{\"error\":\"the server is stopping\"}" : "{\"pending\":true,\"state\":" + StateLocked() + "}"};
    }
    Reply reply = std::move(pending->reply);
    if (reply.status == 200 && reply.body.empty()) reply.body = StateLocked();
    return reply;
}

void Hub::RunUiLoop(const std::function<std::string()>& publish) {
    {
        const std::string model = publish();
        std::lock_guard lock(mutex_);
        model_ = model;
        Bump();
    }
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
        }
        Reply reply;
        try {
            reply = pending->task();
        } catch (const HttpError& e) {
            reply = Reply{e.status, "{\"error\":" + hostapp::JsonString(e.message) + "}"};
        }
        const bool changes = reply.changes;
        const std::string model = changes ? publish() : std::string();
        std::lock_guard lock(mutex_);
        queue_.pop_front();
        if (changes) model_ = model;
        pending->reply = std::move(reply);
        pending->done = true;
        if (changes) Bump();
        else changed_.notify_all();
    }
}

std::string Hub::Ask(Modal modal) {
    std::unique_lock lock(mutex_);
    const std::string cautious = modal.answers.empty() ? "ok" : modal.answers.back();
    if (stopping_) return cautious;
    modal.id = nextModalId_++;
    modal_ = std::move(modal);
    answer_.reset();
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

void Hub::Stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
}

bool Hub::Stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
}

}  // namespace web
