#include "hostapp/core/ui_description.h"

#include <sstream>

#include "hostapp/core/atoms.h"
#include "hostapp/core/json.h"
#include "hostapp/core/notifications.h"
#include "hostapp/core/plugins.h"
#include "hostapp/core/ui.h"

namespace hostapp {
namespace {

std::string Json(const std::string& s) { return hostapp::JsonString(s); }

std::string Quoted(const std::string& s) { return Json(s); }
const char* YesNo(bool b) { return b ? "yes" : "no"; }
const char* Bool(bool b) { return b ? "true" : "false"; }
std::string Indent(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

void ButtonsJson(std::ostringstream& out, const AVToolBarRec_& bar);

void ButtonJson(std::ostringstream& out, const AVToolButtonRec_& b, bool inFlyout) {
    out << "{\"name\":" << Json(hostapp::ButtonName(b)) << ",\"separator\":" << Bool(b.separator)
        << ",\"label\":" << (b.hasLabel ? Json(b.label) : "null") << ",\"labelPriority\":" << b.labelPriority
        << ",\"tooltip\":" << Json(b.tooltip) << ",\"bitmap\":" << hostapp::IconBitmapNumber(b.icon)
        << ",\"enabled\":" << Bool(hostapp::ComputeEnabled(b.enabled))
        << ",\"marked\":" << Bool(hostapp::ComputeMarked(b.marked)) << ",\"inFlyout\":" << Bool(inFlyout)
        << ",\"flyout\":";
    if (b.flyout != nullptr) ButtonsJson(out, *b.flyout);
    else out << "null";
    out << "}";
}

void ButtonsJson(std::ostringstream& out, const AVToolBarRec_& bar) {
    out << "[";
    for (size_t i = 0; i < bar.buttons.size(); ++i) {
        if (i) out << ",";
        ButtonJson(out, *bar.buttons[i], bar.flyout);
    }
    out << "]";
}

void PositionJson(std::ostringstream& out, const AVToolBarRec_& bar) {
    if (!bar.position) {
        out << "null";
        return;
    }
    const AVToolBarPositionRec& p = *bar.position;
    out << "{\"inDoc\":" << Bool(p.inDoc) << ",\"dockPosition\":" << p.dockPosition
        << ",\"floatingWindowName\":" << Json(bar.floatingWindowName) << ",\"stackNum\":" << p.stackNum
        << ",\"offset\":" << p.offset << ",\"order\":" << p.order << ",\"layout\":" << p.layout
        << ",\"hidden\":" << Bool(p.hidden) << ",\"windowHidden\":" << Bool(p.windowHidden) << "}";
}

void MenuJson(std::ostringstream& out, const AVMenuRec_& menu) {
    out << "{\"name\":" << Json(menu.name) << ",\"title\":" << Json(menu.title) << ",\"items\":[";
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const AVMenuItemRec_& item = *menu.items[i];
        if (i) out << ",";
        out << "{\"name\":" << Json(item.name) << ",\"label\":" << Json(item.title)
            << ",\"bitmap\":" << hostapp::IconBitmapNumber(item.icon)
            << ",\"enabled\":" << Bool(hostapp::ComputeEnabled(item.enabled))
            << ",\"marked\":" << Bool(hostapp::ComputeMarked(item.marked)) << ",\"submenu\":";
        if (item.submenu != nullptr) MenuJson(out, *item.submenu);
        else out << "null";
        out << "}";
    }
    out << "]}";
}

std::string ToolName(AVTool tool) {
    const char* s = hostapp::AtomString(hostapp::ToolType(tool));
    return s != nullptr ? s : "(unnamed)";
}

std::string UiJson() {
    std::ostringstream out;
    out << "{\"plugins\":[";
    bool first = true;
    for (ExtensionID ext : hostapp::LoadedPlugins()) {
        out << (first ? "" : ",") << "{\"name\":" << Json(ext->name) << ",\"path\":" << Json(ext->path.string()) << "}";
        first = false;
    }
    out << "],\"toolbars\":[";
    first = true;
    for (const AVToolBarRec_* bar : hostapp::ToolBars()) {
        out << (first ? "" : ",") << "{\"name\":" << Json(bar->name) << ",\"title\":" << Json(bar->title)
            << ",\"position\":";
        PositionJson(out, *bar);
        out << ",\"buttons\":";
        ButtonsJson(out, *bar);
        out << ",\"alsoInMenus\":" << Bool(bar->alsoInMenus) << "}";
        first = false;
    }
    out << "],\"menus\":[";
    first = true;
    for (const AVMenuRec_* menu : hostapp::Menubar()->menus) {
        out << (first ? "" : ",");
        MenuJson(out, *menu);
        first = false;
    }
    out << "],\"tools\":[";
    first = true;
    for (AVTool tool : hostapp::Tools()) {
        out << (first ? "" : ",") << "{\"type\":" << Json(ToolName(tool))
            << ",\"active\":" << Bool(tool == hostapp::ActiveTool()) << "}";
        first = false;
    }
    out << "],\"notifications\":[";
    first = true;
    for (const auto& [selector, count] : hostapp::NotificationCounts()) {
        out << (first ? "" : ",") << "{\"selector\":" << selector << ",\"handlers\":" << count << "}";
        first = false;
    }
    out << "]}\n";
    return out.str();
}

void ButtonsText(std::ostringstream& out, const AVToolBarRec_& bar, int depth) {
    int n = 0;
    for (const AVToolButtonRec_* b : bar.buttons) {
        ++n;
        out << Indent(depth) << n << ". ";
        if (b->separator) {
            out << "(separator)\n";
            continue;
        }
        out << hostapp::ButtonName(*b) << "  bitmap " << hostapp::IconBitmapNumber(b->icon);
        if (b->hasLabel) out << "  label " << Quoted(b->label) << " (priority " << b->labelPriority << ")";
        out << "  tooltip " << Quoted(b->tooltip) << "  enabled " << YesNo(hostapp::ComputeEnabled(b->enabled))
            << "  marked " << YesNo(hostapp::ComputeMarked(b->marked)) << "\n";
        if (b->flyout != nullptr) {
            out << Indent(depth + 1) << "flyout (" << b->flyout->buttons.size() << " buttons):\n";
            ButtonsText(out, *b->flyout, depth + 2);
        }
    }
}

void MenuText(std::ostringstream& out, const AVMenuRec_& menu, int depth) {
    out << Indent(depth) << "menu " << menu.name << " " << Quoted(menu.title) << " (" << menu.items.size()
        << " items)\n";
    int n = 0;
    for (const AVMenuItemRec_* item : menu.items) {
        out << Indent(depth + 1) << ++n << ". " << Quoted(item->title) << " " << item->name;
        if (const int bitmap = hostapp::IconBitmapNumber(item->icon)) out << "  bitmap " << bitmap;
        out << "  enabled " << YesNo(hostapp::ComputeEnabled(item->enabled)) << "  marked "
            << YesNo(hostapp::ComputeMarked(item->marked)) << "\n";
        if (item->submenu != nullptr) MenuText(out, *item->submenu, depth + 2);
    }
}

std::string UiText() {
    std::ostringstream out;
    for (ExtensionID ext : hostapp::LoadedPlugins()) out << "plug-in " << ext->name << " (" << ext->path.string() << ")\n";
    for (const AVToolBarRec_* bar : hostapp::ToolBars()) {
        out << "toolbar " << bar->name << " " << Quoted(bar->title) << " (" << bar->buttons.size() << " buttons";
        if (bar->position)
            out << "; " << (bar->position->inDoc ? "docked in document" : "floating") << " "
                << Quoted(bar->floatingWindowName) << ", dock " << bar->position->dockPosition << ", layout "
                << bar->position->layout;
        out << ")\n";
        ButtonsText(out, *bar, 1);
    }
    for (const AVMenuRec_* menu : hostapp::Menubar()->menus) MenuText(out, *menu, 0);
    for (AVTool tool : hostapp::Tools())
        out << "tool " << ToolName(tool) << (tool == hostapp::ActiveTool() ? " (active)" : "") << "\n";
    for (const auto& [selector, count] : hostapp::NotificationCounts())
        out << "notification " << selector << ": " << count << (count == 1 ? " handler" : " handlers") << "\n";
    return out.str();
}

}  // namespace

std::string DescribeUi(bool json) { return json ? UiJson() : UiText(); }

}  // namespace hostapp
