// "ink": prints what the pen shows on the active page view: the active tool,
// the collectors listening, the live ink, the cursor, and the cursors set
// since the last "ink".
#include <cstdio>

#include "hostapp/cli/action_stroke.h"
#include "hostapp/core/atoms.h"
#include "hostapp/core/ui.h"
#include "platform/ink/pen_input.h"
#include "platform/win/resources.h"

namespace {

// Gives "none" when no tool is active, its type is null, or the atom has no string.
std::string ActiveToolName() {
    AVTool tool = hostapp::ActiveTool();
    const ASAtom type = tool ? hostapp::ToolType(tool) : ASAtomNull;
    const char* name = type == ASAtomNull ? nullptr : hostapp::AtomString(type);
    return name ? name : "none";
}

// A null cursor or failed lookup gives "none"; a system cursor with resourceId 5 gives "system-5".
std::string CursorName(win::HCURSOR cursor) {
    win::CursorInfo info{};
    if (!cursor || !win::GetCursorInfo(cursor, &info)) return "none";
    return (info.system ? "system-" : "") + std::to_string(info.resourceId);
}

// The cursors set since the last "ink", each change once.
std::string CursorsSet() {
    std::string out;
    win::HCURSOR last = nullptr;
    bool any = false;
    for (win::HCURSOR c : win::TakeCursorHistory()) {
        if (any && c == last) continue;
        out += (any ? "," : "") + CursorName(c);
        last = c;
        any = true;
    }
    return any ? out : "-";
}

void CheckInk(const std::vector<std::string>& words) { cli::CheckArity(words, 0, 0); }

void Ink(cli::ScriptContext&, const std::vector<std::string>& words) {
    cli::CheckArity(words, 0, 0);
    const hostapp::PenTarget target = cli::PenTargetOrFail("ink");
    // Waits for pending ink first so the live strokes read below are settled.
    win::WaitForInkIdle();
    const auto live = win::LiveInk(target.window);
    size_t collectors = 0;
    // Counts only collectors on the target window, adding each comparison as 0 or 1.
    for (win::HWND w : win::InkCollectorWindows()) collectors += w == target.window;
    std::printf("ink: tool %s collectors %zu live %zu cursor %s set %s\n", ActiveToolName().c_str(), collectors,
                live.size(), CursorName(win::GetCursor()).c_str(), CursorsSet().c_str());
    for (const win::LiveInkStroke& s : live) {
        std::printf("ink: live points %zu color %06X width %.0f transparency %d raster %d\n", s.pixels.size(),
                    static_cast<unsigned>(s.color), s.widthInk, s.transparency, s.rasterOperation);
    }
    // Flushes so this output keeps its place among the script's other output.
    std::fflush(stdout);
}

}  // namespace

SCRIBOVA_CLI_ACTION("ink", "ink                      print the active tool, pen collectors, live ink and cursor", Ink, CheckInk);
