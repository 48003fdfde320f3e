// The pen strokes the browser sends, each under the id the page gives it
// ("CLIENT-N"), in numbered batches of points. The host's ink collector
// draws one stroke at a time, so one stroke is live (fed to the host as it
// comes); a stroke that starts meanwhile (another tab, another client) is
// held, its points kept, and drawn whole once the live one ends. No batch
// joins a stroke other than its own.
//
// Every stroke ends on the host, and what was drawn of it is written:
//  - at its pen-up;
//  - when nothing was heard of it for the time-out (a closed tab, a dropped
//    connection, a lost pen-up: a page whose pen rests still says it is
//    alive), and the strokes held behind it are drawn;
//  - before a command, a change of view or a save (EndAll);
//  - for a client that names no strokes, at its next pen-down.
// A batch that comes after its stroke ended (the time-out, a command) starts
// a piece of its own that goes on from where the stroke ended: nothing is
// dropped. A batch taken before (a page that sends again when it got no
// answer) is not taken twice.
//
// Everything but NextDeadline belongs to the UI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hostapp/input/pen_feed.h"
#include "platform/ink/pen_input.h"
#include "platform/ui/json.h"

namespace web {

// A point in the page picture's pixels.
struct PagePoint {
    double x = 0, y = 0;
};

enum class PenPhase { Down, Move, Up };

// Where a stroke is drawn, and with which end of the pen.
struct StrokePlace {
    int doc = 0;
    int page = 0;
    hostapp::PenEnd end = hostapp::PenEnd::Tip;
};

// One batch of a stroke as a request brings it.
struct PenBatch {
    std::string stroke;   // "CLIENT-N"; empty for a client that names none
    int n = -1;           // its number within the stroke, from 0; -1: unnumbered
    PenPhase phase = PenPhase::Move;
    StrokePlace place;
    std::vector<PagePoint> points;
};

// Hands one pen event of a stroke to the host: Down at points[0] (false when
// nothing takes pen input there), Move through each point, Up at the last
// point fed.
using PenFeed = std::function<bool(const StrokePlace& place, win::PenAction action, const std::vector<PagePoint>& points)>;

// What taking a batch did.
struct PenTaken {
    bool held = false;    // the stroke waits for another to end before it is drawn
    bool wrote = false;   // a stroke ended (its ink was written)
};

class PenStrokes {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kMaxHeldStrokes = 64;
    static constexpr size_t kMaxHeldPoints = 2'000'000;   // all held strokes together

    explicit PenStrokes(PenFeed feed, Clock::duration timeout = std::chrono::seconds(10))
        : feed_(std::move(feed)), timeout_(timeout) {}

    // Takes a batch. HttpError 409 for a move or pen-up of a stroke never
    // started or of another page, or a pen-down where nothing takes pen
    // input; 503 when too many strokes are held.
    PenTaken Take(const PenBatch& batch, Clock::time_point now);
    // Ends every stroke live or held, drawing the held ones first.
    bool EndAll();
    // Ends the live stroke when nothing was heard of it for the time-out.
    bool EndStale(Clock::time_point now);
    // Forgets the strokes on a document that is gone.
    void Forget(int doc);
    // The ids of the held strokes, as a JSON array.
    ui::Json HeldJson() const;
    // Any thread: when the live stroke times out (Clock::time_point::max()
    // when no stroke is live).
    Clock::time_point NextDeadline() const { return Clock::time_point(Clock::duration(deadline_.load())); }

private:
    enum class State { Live, Held, Ended };
    struct Stroke {
        std::string id;
        std::string client;
        StrokePlace place;
        State state = State::Ended;
        std::vector<PagePoint> held;   // points not drawn yet (held)
        bool upTaken = false;          // its pen-up came while it was held
        PagePoint last;                // the last point taken
        int nextBatch = 0;             // the number the next batch in order has
        std::set<int> batches;         // numbers taken
        Clock::time_point heard;
        std::uint64_t order = 0;       // held strokes are drawn in the order they came
    };

    static std::string ClientOf(const std::string& id);
    Stroke& Record(const PenBatch& batch, Clock::time_point now);
    void Extend(Stroke& s, const PenBatch& batch, Clock::time_point now, PenTaken& taken);
    void Start(Stroke& s, std::vector<PagePoint> points, bool up, Clock::time_point now, PenTaken& taken);
    void Continue(Stroke& s, const std::vector<PagePoint>& points);
    void EndLive();
    void DrawHeld();
    bool Stale(const Stroke& s, Clock::time_point now) const { return now - s.heard >= timeout_; }
    size_t HeldPoints() const;
    void ForgetOldStrokes();
    void NoteDeadline();

    PenFeed feed_;
    Clock::duration timeout_;
    std::map<std::string, Stroke> strokes_;
    std::optional<std::string> live_;
    std::uint64_t arrivals_ = 0;
    std::string anonymous_;   // the stroke of the client that names none
    std::uint64_t anonymousCount_ = 0;
    std::atomic<Clock::rep> deadline_{Clock::time_point::max().time_since_epoch().count()};
};

}  // namespace web
