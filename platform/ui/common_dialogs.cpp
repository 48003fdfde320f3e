/*
 * Runs the colour chooser and the file open and save choosers as modal sessions. Each session
 * describes itself to the front end through State, takes user actions through Apply until Ended
 * turns true, and its public function then reads the result. An action that does not fit the open
 * chooser is refused with a message naming it. The save chooser adds the default extension to a
 * bare name and may ask before replacing an existing file, staying open unless the answer is Yes.
 */
#include "platform/ui/common_dialogs.h"

#include <filesystem>

#include "platform/win/msgbox.h"

namespace ui {
namespace {

class ColourSession : public ModalSession {
public:
    explicit ColourSession(unsigned initial) : colour_(initial) {}

    DialogState State() const override {
        DialogState s;
        s.kind = SessionKind::Colour;
        s.caption = "Color";
        s.depth = SessionDepth(this);
        s.colour = colour_;
        return s;
    }

    ActionResult Apply(const UserAction& action) override {
        switch (action.kind) {
            case ActionKind::Colour:
                // Keeps only the low 24 bits: 0x12345678 becomes 0x345678. A chosen colour ends
                // the chooser at once.
                colour_ = action.colour & 0xFFFFFF;
                return End(true);
            case ActionKind::Ok: return End(true);
            case ActionKind::Cancel: return End(false);
            default:
                return ActionResult::Refuse("the colour chooser is open: want a colour or cancel, not " +
                                            std::string(ActionName(action.kind)));
        }
    }

    bool Ended() const override { return ended_; }
    // Abandoning counts as Cancel, so Result is empty.
    void Abandon() override { End(false); }
    std::optional<unsigned> Result() const { return chosen_ ? std::optional<unsigned>(colour_) : std::nullopt; }

private:
    ActionResult End(bool chosen) {
        chosen_ = chosen;
        ended_ = true;
        return {};
    }
    unsigned colour_;
    bool chosen_ = false;
    bool ended_ = false;
};

std::string CleanExtension(std::string ext) {
    while (!ext.empty() && (ext[0] == '*' || ext[0] == '.')) ext.erase(0, 1);
    return ext;
}

class FileSession : public ModalSession {
public:
    FileSession(const FileDialogOptions& options, bool save) : options_(options), save_(save) {}

    DialogState State() const override {
        DialogState s;
        s.kind = save_ ? SessionKind::FileSave : SessionKind::FileOpen;
        s.caption = save_ ? "Save As" : "Open";
        s.depth = SessionDepth(this);
        s.fileName = options_.fileName;
        s.defaultExt = CleanExtension(options_.defaultExt);
        s.filters = ParseFileFilter(options_.filter);
        s.overwritePrompt = save_ && options_.overwritePrompt;
        return s;
    }

    ActionResult Apply(const UserAction& action) override {
        switch (action.kind) {
            case ActionKind::File: return Choose(action.text);
            // Cancel leaves path_ empty, so the caller gets nothing.
            case ActionKind::Cancel: ended_ = true; return {};
            default:
                return ActionResult::Refuse("the file chooser is open: want a file or cancel, not " +
                                            std::string(ActionName(action.kind)));
        }
    }

    bool Ended() const override { return ended_; }
    void Abandon() override { ended_ = true; }
    const std::optional<std::string>& Result() const { return path_; }

private:
    ActionResult Choose(std::string path) {
        if (path.empty()) return ActionResult::Refuse("want a file name");
        std::error_code ec;
        // A folder is refused and the chooser stays open. The error_code overload keeps a failed
        // check from throwing and treats it as not a folder.
        if (std::filesystem::is_directory(path, ec)) return ActionResult::Refuse("'" + path + "' is a folder");
        const std::string ext = CleanExtension(options_.defaultExt);
        // Example: saving "notes" with defaultExt "*.txt" gives "notes.txt"; "notes.md" is kept as
        // is.
        if (save_ && !ext.empty() && !std::filesystem::path(path).has_extension()) path += "." + ext;
        if (save_ && options_.overwritePrompt && std::filesystem::exists(path, ec)) {
            const std::string question = path + " already exists.\nDo you want to replace it?";
            // Any answer but Yes returns without ending the session, so path_ is left unset.
            if (win::MessageBox(options_.owner, question.c_str(), "Confirm Save As",
                                win::MB_YESNO | win::MB_ICONWARNING) != win::IDYES)
                return {};  // the chooser stays open for another name
        }
        path_ = std::move(path);
        ended_ = true;
        return {};
    }

    FileDialogOptions options_;
    bool save_;
    bool ended_ = false;
    std::optional<std::string> path_;
};

std::optional<std::string> RunFileChooser(const FileDialogOptions& options, bool save) {
    FileSession session(options, save);
    RunModalSession(session);
    return session.Result();
}

}  // namespace

std::optional<unsigned> ChooseColour(unsigned initial, win::HWND) {
    ColourSession session(initial & 0xFFFFFF);
    RunModalSession(session);
    return session.Result();
}

std::vector<FileFilter> ParseFileFilter(const std::string& filter) {
    std::vector<FileFilter> filters;
    std::vector<std::string> parts;
    std::string part;
    for (const char c : filter) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    // Takes names and patterns in pairs, ignoring a trailing name with no pattern.
    // "Text|*.txt|All|*.*||" splits into Text, *.txt, All, *.*, "" and gives two filters. An empty
    // name stops parsing.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;
        filters.push_back({parts[i], parts[i + 1]});
    }
    return filters;
}

std::optional<std::string> ChooseFileToOpen(const FileDialogOptions& options) { return RunFileChooser(options, false); }
std::optional<std::string> ChooseFileToSave(const FileDialogOptions& options) { return RunFileChooser(options, true); }

}  // namespace ui
