// The script actions that answer the dialog that is up, as a user would:
//   click ID|TEXT          push a button, toggle a check box, pick a radio button
//   check ID on|off        set a check box
//   set ID TEXT...         type into an edit or editable combo (each further
//                          word is a further line of a multi-line edit)
//   choose ID ITEM...      pick a combo or colour item, or list-view rows
//   tab NAME               show a property sheet's page
//   edit-item ID ROW TEXT  edit a list-view label in place (rows count from 1)
//   slide ID VALUE         move a track bar
//   ok, cancel             close the dialog as its OK or Cancel would
//   colour RRGGBB|cancel   answer the colour chooser
//   file PATH|cancel       answer a file chooser
#include <charconv>

#include "hostapp/cli/dialog_front_end.h"
#include "hostapp/cli/registry.h"

namespace {

int ControlId(const std::string& word, const char* action) {
    int id = 0;
    const char* end = word.data() + word.size();
    auto [p, ec] = std::from_chars(word.data(), end, id);
    if (ec != std::errc() || p != end) throw cli::UsageError(std::string(action) + ": '" + word + "' is not a control id");
    return id;
}

void WantWords(const std::vector<std::string>& words, size_t least, size_t most, const char* usage) {
    if (words.size() < least || words.size() > most) throw cli::UsageError(std::string("want '") + usage + "'");
}

ui::UserAction ParseDialogAction(const std::vector<std::string>& words) {
    const std::string& name = words[0];
    ui::UserAction a;
    if (name == "click") {
        WantWords(words, 2, 2, "click ID|TEXT");
        a.kind = ui::ActionKind::Click;
        const std::string& w = words[1];
        if (!w.empty() && w.find_first_not_of("-0123456789") == std::string::npos) a.id = ControlId(w, "click");
        else a.text = w;
    } else if (name == "check") {
        WantWords(words, 3, 3, "check ID on|off");
        a.kind = ui::ActionKind::Check;
        a.id = ControlId(words[1], "check");
        if (words[2] != "on" && words[2] != "off") throw cli::UsageError("check: want on or off, not '" + words[2] + "'");
        a.on = words[2] == "on";
    } else if (name == "set") {
        WantWords(words, 3, SIZE_MAX, "set ID TEXT...");
        a.kind = ui::ActionKind::Set;
        a.id = ControlId(words[1], "set");
        for (size_t i = 2; i < words.size(); ++i) a.text += (i > 2 ? "\r\n" : "") + words[i];
    } else if (name == "choose") {
        WantWords(words, 3, SIZE_MAX, "choose ID ITEM...");
        a.kind = ui::ActionKind::Choose;
        a.id = ControlId(words[1], "choose");
        a.items.assign(words.begin() + 2, words.end());
    } else if (name == "tab") {
        WantWords(words, 2, 2, "tab NAME");
        a.kind = ui::ActionKind::Tab;
        a.text = words[1];
    } else if (name == "edit-item") {
        WantWords(words, 4, 4, "edit-item ID ROW TEXT");
        a.kind = ui::ActionKind::EditItem;
        a.id = ControlId(words[1], "edit-item");
        a.row = cli::ParseInt(words[2], "edit-item: row") - 1;
        if (a.row < 0) throw cli::UsageError("edit-item: rows count from 1");
        a.text = words[3];
    } else if (name == "slide") {
        WantWords(words, 3, 3, "slide ID VALUE");
        a.kind = ui::ActionKind::Slide;
        a.id = ControlId(words[1], "slide");
        a.value = cli::ParseInt(words[2], "slide: value");
    } else if (name == "ok" || name == "cancel") {
        WantWords(words, 1, 1, name.c_str());
        a.kind = name == "ok" ? ui::ActionKind::Ok : ui::ActionKind::Cancel;
    } else if (name == "colour") {
        WantWords(words, 2, 2, "colour RRGGBB|cancel");
        if (words[1] == "cancel") {
            a.kind = ui::ActionKind::Cancel;
        } else {
            a.kind = ui::ActionKind::Colour;
            if (!ui::ParseColourHex(words[1], a.colour))
                throw cli::UsageError("colour: want six hex digits RRGGBB or cancel, not '" + words[1] + "'");
        }
    } else if (name == "file") {
        WantWords(words, 2, 2, "file PATH|cancel");
        a.kind = words[1] == "cancel" ? ui::ActionKind::Cancel : ui::ActionKind::File;
        a.text = words[1];
    }
    return a;
}


void RunDialogAction(cli::ScriptContext&, const std::vector<std::string>& words) {
    cli::ApplyToDialog(ParseDialogAction(words));
}

}  // namespace

SCRIBOVA_CLI_ACTION("click", "click ID|TEXT  push a dialog button, toggle a check box, pick a radio button", RunDialogAction);
SCRIBOVA_CLI_ACTION("check", "check ID on|off  set a dialog check box", RunDialogAction);
SCRIBOVA_CLI_ACTION("set", "set ID TEXT...  type into a dialog edit or editable combo (one word a line)", RunDialogAction);
SCRIBOVA_CLI_ACTION("choose", "choose ID ITEM...  pick a combo or colour item, or list-view rows", RunDialogAction);
SCRIBOVA_CLI_ACTION("tab", "tab NAME  show a property sheet's page", RunDialogAction);
SCRIBOVA_CLI_ACTION("edit-item", "edit-item ID ROW TEXT  edit a list-view label in place (rows from 1)", RunDialogAction);
SCRIBOVA_CLI_ACTION("slide", "slide ID VALUE  move a dialog track bar", RunDialogAction);
SCRIBOVA_CLI_ACTION("ok", "ok  close the dialog as its OK button would", RunDialogAction);
SCRIBOVA_CLI_ACTION("cancel", "cancel  close the dialog as its Cancel button would", RunDialogAction);
SCRIBOVA_CLI_ACTION("colour", "colour RRGGBB|cancel  answer the colour chooser", RunDialogAction);
SCRIBOVA_CLI_ACTION("file", "file PATH|cancel  answer a file chooser", RunDialogAction);
