#include "hostapp/web/pen_strokes.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/ui/json.h"
#include "hostapp/web/hub.h"
#include "sdk/except.h"

namespace web {
namespace {

constexpr size_t kStrokesKept = 256;   // ended strokes are remembered for batches that come late

}  // namespace

std::string PenStrokes::ClientOf(const std::string& id) {
    const size_t dash = id.rfind('-');
    return dash == std::string::npos ? id : id.substr(0, dash);
}

PenTaken PenStrokes::Take(const PenBatch& batch, Clock::time_point now) {
    PenTaken taken;
    // A client that names no strokes draws one at a time: each of its
    // pen-downs begins a new one.
    if (batch.stroke.empty() && batch.phase == PenPhase::Down) anonymous_ = "-" + std::to_string(++anonymousCount_);
    const std::string id = batch.stroke.empty() ? anonymous_ : batch.stroke;
    auto found = strokes_.find(id);
    if (found == strokes_.end()) {
        if (batch.phase != PenPhase::Down) throw HttpError{409, "no stroke is in progress there"};
        if (batch.points.empty()) throw HttpError{400, "a stroke starts at a point"};
        ForgetOldStrokes();
        Stroke fresh;
        fresh.id = id;
        fresh.client = ClientOf(batch.stroke);
        fresh.place = batch.place;
        fresh.last = batch.points.back();
        found = strokes_.emplace(id, std::move(fresh)).first;
        try {
            Start(found->second, batch.points, false, now, taken);
        } catch (...) {
            if (live_ == id) live_.reset();
            strokes_.erase(found);
            NoteDeadline();
            throw;
        }
    } else {
        Stroke& s = found->second;
        if (batch.n >= 0 && s.batches.count(batch.n) != 0) {
            taken.held = s.state == State::Held;   // sent again: taken before
            return taken;
        }
        if (s.place.doc != batch.place.doc || s.place.page != batch.place.page)
            throw HttpError{409, "no stroke is in progress there"};
        Extend(s, batch, now, taken);
    }
    Stroke& s = found->second;
    if (batch.n >= 0) {
        s.batches.insert(batch.n);
        s.nextBatch = std::max(s.nextBatch, batch.n + 1);
    }
    s.heard = now;
    NoteDeadline();
    return taken;
}

// A batch of a stroke begun before.
void PenStrokes::Extend(Stroke& s, const PenBatch& batch, Clock::time_point now, PenTaken& taken) {
    const bool up = batch.phase == PenPhase::Up;
    const bool inOrder = batch.n < 0 || batch.n >= s.nextBatch;   // not a forerunner that came late
    const PagePoint before = s.last;
    if (inOrder && !batch.points.empty()) s.last = batch.points.back();
    switch (s.state) {
        case State::Live:
            Continue(s, batch.points);
            if (up) {
                EndLive();
                DrawHeld();
                taken.wrote = true;
            }
            return;
        case State::Held:
            if (HeldPoints() + batch.points.size() > kMaxHeldPoints)
                throw HttpError{503, "too many points are waiting to be drawn"};
            s.held.insert(s.held.end(), batch.points.begin(), batch.points.end());
            s.upTaken = s.upTaken || up;
            taken.held = true;
            return;
        case State::Ended: {
            // The stroke was ended for it (a time-out, a command): what comes
            // now is a piece of its own, from where the stroke ended when this
            // batch is the next one.
            if (batch.points.empty()) return;   // nothing drawn since it ended
            std::vector<PagePoint> piece;
            if (batch.n < 0 || batch.n == s.nextBatch) piece.push_back(before);
            piece.insert(piece.end(), batch.points.begin(), batch.points.end());
            // A forerunner that came late is a piece ended at once: its followers came before it.
            Start(s, std::move(piece), up || !inOrder, now, taken);
            return;
        }
    }
}

// Draws s from its first point, or holds it while another stroke is live.
void PenStrokes::Start(Stroke& s, std::vector<PagePoint> points, bool up, Clock::time_point now, PenTaken& taken) {
    // A client that names no strokes draws one at a time: its pen-down ends
    // the stroke before, now or once that is drawn. (A client that names
    // them may send a stroke's pen-up after the next one's pen-down: its
    // strokes wait for each other like anyone's.)
    if (s.client.empty()) {
        if (live_ && *live_ != s.id && strokes_.at(*live_).client.empty()) {
            EndLive();
            taken.wrote = true;
        }
        for (auto& [id, other] : strokes_)
            if (other.state == State::Held && other.client.empty() && id != s.id) other.upTaken = true;
    }
    if (live_ && Stale(strokes_.at(*live_), now)) {
        EndLive();
        taken.wrote = true;
    }
    DrawHeld();   // strokes that came before this one go first
    if (live_) {
        size_t heldStrokes = 0;
        for (const auto& [id, other] : strokes_) heldStrokes += other.state == State::Held ? 1 : 0;
        if (heldStrokes >= kMaxHeldStrokes || HeldPoints() + points.size() > kMaxHeldPoints)
            throw HttpError{503, "too many strokes are waiting to be drawn"};
        s.state = State::Held;
        s.held = std::move(points);
        s.upTaken = up;
        s.order = ++arrivals_;
        taken.held = true;
        return;
    }
    if (!feed_(s.place, win::PenAction::Down, {points.front()}))
        throw HttpError{409, "nothing takes pen input on the page view (select a pen first)"};
    s.state = State::Live;
    live_ = s.id;
    Continue(s, std::vector<PagePoint>(points.begin() + 1, points.end()));
    if (up) {
        EndLive();
        DrawHeld();
        taken.wrote = true;
    }
}

void PenStrokes::Continue(Stroke& s, const std::vector<PagePoint>& points) {
    if (!points.empty()) feed_(s.place, win::PenAction::Move, points);
}

// The stroke ends whatever happens to its pen-up: a document closed
// meanwhile is told on the terminal (no request waits for it).
void PenStrokes::EndLive() {
    Stroke& s = strokes_.at(*live_);
    live_.reset();
    s.state = State::Ended;
    try {
        feed_(s.place, win::PenAction::Up, {s.last});
    } catch (const HttpError& e) {
        std::fprintf(stderr, "scribova-host: a stroke could not be ended: %s\n", e.message.c_str());
    } catch (const sdk::HostError&) {
        std::fprintf(stderr, "scribova-host: a stroke could not be ended: the host refused its pen-up\n");
    }
}

// Draws the held strokes in the order they came, until one of them stays
// live (its pen-up has not come yet).
void PenStrokes::DrawHeld() {
    while (!live_) {
        Stroke* next = nullptr;
        for (auto& [id, s] : strokes_)
            if (s.state == State::Held && (next == nullptr || s.order < next->order)) next = &s;
        if (next == nullptr) return;
        std::vector<PagePoint> points = std::move(next->held);
        next->held.clear();
        next->state = State::Ended;
        // A held stroke belongs to no request: what stops it is told here.
        try {
            if (!feed_(next->place, win::PenAction::Down, {points.front()})) {
                std::fprintf(stderr, "scribova-host: a held stroke was not drawn: nothing takes pen input there now\n");
                continue;
            }
            next->state = State::Live;
            live_ = next->id;
            Continue(*next, std::vector<PagePoint>(points.begin() + 1, points.end()));
            if (next->upTaken) EndLive();
        } catch (const HttpError& e) {
            std::fprintf(stderr, "scribova-host: a held stroke was not drawn: %s\n", e.message.c_str());
            live_.reset();
        } catch (const sdk::HostError&) {
            std::fprintf(stderr, "scribova-host: a held stroke was not drawn: the host refused it\n");
            live_.reset();
        }
    }
}

bool PenStrokes::EndAll() {
    bool wrote = false;
    for (auto& [id, s] : strokes_) {
        if (s.state == State::Held) s.upTaken = true;
        wrote = wrote || s.state != State::Ended;
    }
    if (live_) EndLive();
    DrawHeld();
    NoteDeadline();
    return wrote;
}

bool PenStrokes::EndStale(Clock::time_point now) {
    bool wrote = false;
    while (live_ && Stale(strokes_.at(*live_), now)) {
        EndLive();
        DrawHeld();
        wrote = true;
    }
    NoteDeadline();
    return wrote;
}

void PenStrokes::Forget(int doc) {
    for (auto it = strokes_.begin(); it != strokes_.end();) {
        if (it->second.place.doc != doc) {
            ++it;
            continue;
        }
        if (live_ == it->first) live_.reset();
        it = strokes_.erase(it);
    }
    DrawHeld();
    NoteDeadline();
}

ui::Json PenStrokes::HeldJson() const {
    ui::Json held = ui::Json::array();
    for (const auto& [id, s] : strokes_)
        if (s.state == State::Held) held.push_back(id);
    return held;
}

size_t PenStrokes::HeldPoints() const {
    size_t n = 0;
    for (const auto& [id, s] : strokes_) n += s.held.size();
    return n;
}

void PenStrokes::ForgetOldStrokes() {
    while (strokes_.size() >= kStrokesKept) {
        auto oldest = strokes_.end();
        for (auto it = strokes_.begin(); it != strokes_.end(); ++it)
            if (it->second.state == State::Ended && (oldest == strokes_.end() || it->second.heard < oldest->second.heard))
                oldest = it;
        if (oldest == strokes_.end()) return;   // all in progress: bounded by the held limits
        strokes_.erase(oldest);
    }
}

void PenStrokes::NoteDeadline() {
    const Clock::time_point at = live_ ? strokes_.at(*live_).heard + timeout_ : Clock::time_point::max();
    deadline_.store(at.time_since_epoch().count());
}

}  // namespace web
