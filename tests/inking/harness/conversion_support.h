// What the stroke-conversion and eraser suites share: a settings file with
// chosen output settings, scripts run through the real host, and reading
// the saved file back.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host_session.h"
#include "plugin/inking/path_geometry.h"
#include "run_host.h"

namespace scribova::test {

// Writes the plug-in's settings file under dataDir with these boolean
// settings of the "Inking" cabinet ("UseInkPooling", "SaveLinesAsPath",
// "UseHighlightAnnots", ...); others keep the values a stored file without
// them gives.
void WriteInkingSettings(const std::filesystem::path& dataDir, const std::map<std::string, bool>& settings);

// Runs script lines through "scribova-host run -" with dataDir as the
// application-data folder.
HostRun RunScript(const std::filesystem::path& dataDir, const std::vector<std::string>& lines);

// One annotation read back from a saved file.
struct SavedAnnot {
    std::string subtype;
    std::string title;            // raw bytes of /T
    std::vector<double> colour;   // /C
    std::vector<double> rect;     // /Rect as stored
    std::vector<std::vector<CPoint2D>> inkList;
    std::vector<double> quadPoints;
    bool hasUndoTag = false;
    int undoTag = 0;
    double opacity = -1;          // /CA, -1 when missing
    int borderWidth = -1;         // /BS /W, -1 when missing
    bool hasAppearance = false;
};
std::vector<SavedAnnot> ReadAnnots(HostSession& session, const std::filesystem::path& pdf, int pageIndex);

// Pen-ink containers on a page of a saved file: the "Tag" value of each and
// the points of its paths.
struct SavedContainer {
    int tag = -1;
    std::vector<std::vector<CPoint2D>> paths;
};
std::vector<SavedContainer> ReadPenContainers(HostSession& session, const std::filesystem::path& pdf, int pageIndex);

// RGB of one pixel of a page rendered at 72 dpi (one pixel per unit), at
// page point x, y (origin bottom left of the media box).
struct Rgb {
    int r = 0, g = 0, b = 0;
};
// Height of the page's media box in a saved file.
double PageHeight(HostSession& session, const std::filesystem::path& pdf, int pageIndex);
bool RenderPage(const std::filesystem::path& pdf, int pageIndex, const std::filesystem::path& ppm);
Rgb PixelAt(const std::filesystem::path& ppm, double x, double y, double pageHeight);

}  // namespace scribova::test
