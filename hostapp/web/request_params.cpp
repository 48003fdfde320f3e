/*
 * Reads the browser's parameters and plain-text bodies into checked values, throwing HttpError
 * with status 400 or 413 when one is malformed or out of range. PictureScale and KnownUi fall back
 * to a default when their parameter is absent. ReadPenBatch builds on the rest: it reads the
 * phase, place, pen end, stroke id and count, then the points that PointsText finds and
 * ParsePoints splits, and checks how many there are.
 */
#include "hostapp/web/request_params.h"

#include <climits>
#include <sstream>

#include "hostapp/web/http_util.h"

namespace web {

// "x,y;x,y;..." in page picture pixels.
std::vector<std::pair<double, double>> ParsePoints(const std::string& text) {
    std::vector<std::pair<double, double>> points;
    std::istringstream in(text);
    std::string item;
    // An empty text gives no points, and a trailing ';' adds none; an empty item between two ';'
    // has no comma and is refused.
    while (std::getline(in, item, ';')) {
        const size_t comma = item.find(',');
        if (comma == std::string::npos) throw HttpError{400, "points are x,y;x,y;..."};
        points.emplace_back(ParseDouble(item.substr(0, comma), "pts", -1e6, 1e6),
                            ParseDouble(item.substr(comma + 1), "pts", -1e6, 1e6));
    }
    return points;
}

// The picture's pixels per page picture pixel at the view's zoom.
double PictureScale(const httplib::Request& req) {
    return req.has_param("scale") ? DoubleParam(req, "scale", 0.25, 8.0) : 1.0;
}

// The points of a pen batch: the parameter "pts", or else a plain-text body
// (the page sends them so: a form's body is capped at 8 KB by the library).
std::string PointsText(const httplib::Request& req) {
    if (req.has_param("pts")) return req.get_param_value("pts");
    // rfind at 0 tests for a prefix, so "text/plain; charset=utf-8" is accepted; a body of any
    // other type gives no points.
    return req.get_header_value("Content-Type").rfind("text/plain", 0) == 0 ? req.body : std::string();
}

std::uint64_t KnownUi(const httplib::Request& req) {
    if (!req.has_param("ui")) return 0;
    try {
        return static_cast<std::uint64_t>(ParseLong(req.get_param_value("ui"), "ui", 0, LONG_MAX));
    } catch (const HttpError&) {
        return 0;   // the whole state, then
    }
}

PenBatch ReadPenBatch(const httplib::Request& req) {
    PenBatch batch;
    const std::string phase = Param(req, "phase");
    if (phase != "down" && phase != "move" && phase != "up") throw HttpError{400, "phase is down, move or up"};
    batch.phase = phase == "down" ? PenPhase::Down : phase == "move" ? PenPhase::Move : PenPhase::Up;
    batch.place.doc = IntParam(req, "doc", 1, 1 << 30);
    batch.place.page = IntParam(req, "page", 0, 1 << 30);
    const std::string end = req.has_param("end") ? req.get_param_value("end") : "tip";
    if (end != "tip" && end != "eraser") throw HttpError{400, "end is tip or eraser"};
    batch.place.end = end == "eraser" ? hostapp::PenEnd::Eraser : hostapp::PenEnd::Tip;
    if (req.has_param("stroke")) batch.stroke = req.get_param_value("stroke");
    // An absent stroke id stays empty and passes.
    if (batch.stroke.size() > kMaxStrokeId) throw HttpError{400, "a stroke id has at most 64 characters"};
    if (req.has_param("n")) batch.n = IntParam(req, "n", 0, 1 << 30);
    const auto points = ParsePoints(PointsText(req));
    // The count is checked only after the whole text is parsed, so the body's size limit is what
    // bounds the parsing.
    if (points.size() > kMaxBatchPoints)
        throw HttpError{413, "a batch holds at most " + std::to_string(kMaxBatchPoints) +
                                 " points: send the rest in the batches after it"};
    for (const auto& [x, y] : points) batch.points.push_back({x, y});
    // Only a pen-down batch must carry a point; move and up batches may be empty.
    if (batch.phase == PenPhase::Down && batch.points.empty()) throw HttpError{400, "a stroke starts at a point"};
    return batch;
}

}  // namespace web
