// The parameters of the browser's requests that the front end reads in more
// than one place: points, picture scales, the UI version the page has, and a
// pen batch.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hostapp/web/pen_strokes.h"

namespace web {

constexpr size_t kMaxBatchPoints = 20000;            // points in one pen batch (the page sends at most 1000)
constexpr size_t kMaxStrokeId = 64;                  // characters of a stroke's id

std::vector<std::pair<double, double>> ParsePoints(const std::string& text);
double PictureScale(const httplib::Request& req);
std::string PointsText(const httplib::Request& req);
// The uiVersion of the state the page has (parameter "ui"), or 0.
std::uint64_t KnownUi(const httplib::Request& req);
PenBatch ReadPenBatch(const httplib::Request& req);

}  // namespace web
