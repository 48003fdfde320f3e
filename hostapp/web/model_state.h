// The host's model as the browser sees it, built on the UI thread after each
// task: the open documents (by ids that are never reused), the active page
// view with the box of every visible page, the parts of pages that were
// invalidated (damage, numbered so that a page picture knows what it
// misses), the user interface (menus, toolbars, tools), the cursor, the
// drawing attributes of new ink, the live ink the collectors hold (strokes
// not yet written into the document) and the text selection.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hostapp/web/hub.h"
#include "hostapp/web/picture_cache.h"
#include "platform/ui/json.h"
#include "platform/win/win_types.h"
#include "sdk/types.h"

namespace web {

class ModelState {
public:
    // The document view with this id; HttpError 410 when it is closed.
    AVDoc Doc(int id);
    // The id of an open document view (given one when it has none).
    int IdOf(AVDoc view);

    // Looks for new invalidations and changes; then the model as JSON.
    Published Publish();

    // Page pictures rendered before; pages the host invalidated and documents
    // closed are dropped from it as the model is published.
    PictureCache& Pictures() { return pictures_; }
    // What the document draws has changed when this has (its needs-save flag
    // alone does not count).
    static unsigned ContentGeneration(PDDoc doc);

    // Handles of the bitmaps and cursors the model names, by resource number.
    AVIcon Bitmap(int number) const;
    win::HCURSOR Cursor(int number) const;

    // A part of a page that changed, or (page -1) a change of the document's
    // content that may have reached any page outside first..last, the pages
    // shown then.
    struct Damage {
        std::uint64_t seq;
        int doc;
        int page;
        int x0, y0, x1, y1;   // in the page picture's pixels
        int first = 0, last = -1;
    };
    // The number of the newest damage, and the damage published after since.
    std::uint64_t DamageSeq() const { return damageSeq_; }
    std::vector<Damage> DamageSince(std::uint64_t since) const;

private:
    struct Seen {
        size_t invalidations = 0;   // entries of the page view's list already read
        unsigned generation = 0;
        unsigned pageWideChanges = 0;
    };
    void CollectDamage(AVDoc view, int id);
    void AddDamage(int id, AVPageView pv, int page, double x0, double y0, double x1, double y1);
    void AddDamageElsewhere(int id, int first, int last);
    ui::Json DocsJson();
    ui::Json ViewJson(AVDoc view);
    ui::Json DamageJson() const;
    ui::Json CursorJson();
    ui::Json InkJson(AVDoc view);
    ui::Json LiveInkJson(AVDoc view);
    ui::Json SelectionJson(AVDoc view);

    std::map<AVDoc, int> ids_;
    std::map<int, Seen> seen_;
    int nextId_ = 1;
    std::uint64_t damageSeq_ = 0;
    std::vector<Damage> damage_;    // the newest, oldest first
    std::map<int, AVIcon> bitmaps_;
    std::map<int, win::HCURSOR> cursors_;
    PictureCache pictures_;
};

}  // namespace web
