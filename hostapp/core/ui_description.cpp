/*
 * Builds a snapshot of the host's current interface, either as one JSON object or as indented
 * text: loaded plug-ins, toolbars with their buttons, the menubar's menus, tools, and a handler
 * count for each notification. UiJson and UiText read the same registries in the same order, so
 * both forms list things alike. Nesting is handled by recursion. ButtonsJson and ButtonJson call
 * each other for flyouts, ButtonsText calls itself for flyouts, and MenuJson and MenuText descend
 * into submenus. DescribeUi chooses between the two forms.
 */
#include "hostapp/core/ui_description.h"

#include <sstream>

#include "hostapp/core/atoms.h"
#include "hostapp/core/notifications.h"
#include "hostapp/core/plugins.h"
#include "hostapp/core/ui.h"
#include "platform/ui/json.h"

namespace hostapp {
namespace {

// Text output quotes and escapes titles, labels and tooltips with the JSON string rules, so they
// look the same in both forms.
std::string Quoted(const std::string& s) { return ui::JsonString(s); }
const char* YesNo(bool b) { return b ? "yes" : "no"; }
// Two spaces per level, so depth 3 gives six spaces.
std::string Indent(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

// Declared ahead because ButtonJson and ButtonsJson call each other through flyouts.
ui::Json ButtonsJson(const AVToolBarRec_& bar);

// A missing label becomes JSON null rather than an empty string, so a consumer can tell an absent
// label from an empty one. inFlyout is not read from the button; the caller passes it in.
ui::Json ButtonJson(const AVToolButtonRec_& b, bool inFlyout) {
    return {{"name", hostapp::ButtonName(b)},
            {"separator", b.separator},
            {"label", b.hasLabel ? ui::Json(b.label) : ui::Json(nullptr)},
            {"labelPriority", b.labelPriority},
            {"tooltip", b.tooltip},
            {"bitmap", hostapp::IconBitmapNumber(b.icon)},
            {"enabled", hostapp::ComputeEnabled(b.enabled)},
            {"marked", hostapp::ComputeMarked(b.marked)},
            {"inFlyout", inFlyout},
            {"flyout", b.flyout != nullptr ? ButtonsJson(*b.flyout) : ui::Json(nullptr)}};
}

ui::Json ButtonsJson(const AVToolBarRec_& bar) {
    ui::Json buttons = ui::Json::array();
    // Each button gets the flyout field of the bar being walked as its inFlyout value, so buttons
    // of a flyout bar reached by recursion carry that bar's flag.
    for (const AVToolButtonRec_* b : bar.buttons) buttons.push_back(ButtonJson(*b, bar.flyout));
    return buttons;
}

// Returns null for a bar without a position record. floatingWindowName comes from the bar itself,
// not from the position record.
ui::Json PositionJson(const AVToolBarRec_& bar) {
    if (!bar.position) return nullptr;
    const AVToolBarPositionRec& p = *bar.position;
    return {{"inDoc", p.inDoc},
            {"dockPosition", p.dockPosition},
            {"floatingWindowName", bar.floatingWindowName},
            {"stackNum", p.stackNum},
            {"offset", p.offset},
            {"order", p.order},
            {"layout", p.layout},
            {"hidden", p.hidden},
            {"windowHidden", p.windowHidden}};
}

// Each item's submenu is converted recursively, depth first, before the item is pushed; an item
// without a submenu gets null.
ui::Json MenuJson(const AVMenuRec_& menu) {
    ui::Json items = ui::Json::array();
    for (const AVMenuItemRec_* item : menu.items)
        items.push_back({{"name", item->name},
                         {"label", item->title},
                         {"bitmap", hostapp::IconBitmapNumber(item->icon)},
                         {"enabled", hostapp::ComputeEnabled(item->enabled)},
                         {"marked", hostapp::ComputeMarked(item->marked)},
                         {"submenu", item->submenu != nullptr ? MenuJson(*item->submenu) : ui::Json(nullptr)}});
    return {{"name", menu.name}, {"title", menu.title}, {"items", std::move(items)}};
}

// When the tool type's atom has no string, "(unnamed)" is used, so the JSON "type" and the text
// line always have a value.
std::string ToolName(AVTool tool) {
    const char* s = hostapp::AtomString(hostapp::ToolType(tool));
    return s != nullptr ? s : "(unnamed)";
}


void ButtonsText(std::ostringstream& out, const AVToolBarRec_& bar, int depth) {
    // Separators are numbered too. For a bar of button, separator, button, the last button is
    // listed as 3.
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
            // The flyout header is indented one level below the button and its buttons two levels
            // below, so depth 1 puts the buttons at six spaces.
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
        // The bitmap is printed only when IconBitmapNumber is nonzero, whereas ButtonsText always
        // prints it.
        if (const int bitmap = hostapp::IconBitmapNumber(item->icon)) out << "  bitmap " << bitmap;
        out << "  enabled " << YesNo(hostapp::ComputeEnabled(item->enabled)) << "  marked "
            << YesNo(hostapp::ComputeMarked(item->marked)) << "\n";
        // The submenu's header goes at depth + 2, under the item line at depth + 1, and its own
        // items one level deeper again.
        if (item->submenu != nullptr) MenuText(out, *item->submenu, depth + 2);
    }
}

// Sections appear in the same order as the keys of UiJson. Toolbars start at depth 0 with their
// buttons at depth 1. When every registry is empty the result is an empty string.
std::string UiText() {
    std::ostringstream out;
    for (ExtensionID ext : hostapp::LoadedPlugins()) out << "plug-in " << ext->name << " (" << ext->path.string() << ")\n";
    for (const AVToolBarRec_* bar : hostapp::ToolBars()) {
        out << "toolbar " << bar->name << " " << Quoted(bar->title) << " (" << bar->buttons.size() << " buttons";
        // The docking summary is added only when the bar has a position record; otherwise the line
        // closes after the button count.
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

ui::Json UiJson() {
    ui::Json plugins = ui::Json::array();
    for (ExtensionID ext : hostapp::LoadedPlugins()) plugins.push_back({{"name", ext->name}, {"path", ext->path.string()}});
    ui::Json toolbars = ui::Json::array();
    for (const AVToolBarRec_* bar : hostapp::ToolBars())
        toolbars.push_back(
            {{"name", bar->name},
             {"title", bar->title},
             {"position", PositionJson(*bar)},
             {"buttons", ButtonsJson(*bar)},
             {"alsoInMenus", bar->alsoInMenus}});
    ui::Json menus = ui::Json::array();
    for (const AVMenuRec_* menu : hostapp::Menubar()->menus) menus.push_back(MenuJson(*menu));
    ui::Json tools = ui::Json::array();
    for (AVTool tool : hostapp::Tools())
        tools.push_back({{"type", ToolName(tool)}, {"active", tool == hostapp::ActiveTool()}});
    ui::Json notifications = ui::Json::array();
    for (const auto& [selector, count] : hostapp::NotificationCounts())
        notifications.push_back({{"selector", selector}, {"handlers", count}});
    return {{"plugins", std::move(plugins)},
            {"toolbars", std::move(toolbars)},
            {"menus", std::move(menus)},
            {"tools", std::move(tools)},
            {"notifications", std::move(notifications)}};
}

// The JSON form gets a trailing newline so it ends like the text form does whenever the text form
// has any lines.
std::string DescribeUi(bool json) { return json ? ui::JsonText(UiJson()) + "\n" : UiText(); }

}  // namespace hostapp
