/*
 * Keeps PNGs in a list ordered by last use, with a running total of their bytes, all under one
 * mutex. Find moves a hit to the front. Store first drops pictures whose key differs only in
 * content, then adds the new one in front and trims from the back. The Forget methods drop
 * pictures by document or page.
 */
#include "hostapp/web/picture_cache.h"

namespace web {

bool PictureCache::Find(const PictureKey& key, std::string& png) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == key) {
            // Splice moves the entry to the front without copying it.
            entries_.splice(entries_.begin(), entries_, it);
            png = entries_.front().png;
            return true;
        }
    }
    return false;
}

void PictureCache::Store(const PictureKey& key, std::string png) {
    std::lock_guard lock(mutex_);
    // A picture of the same page and view at another content is stale now.
    PictureKey same = key;
    entries_.remove_if([&](const Entry& e) {
        // The copy takes each entry's content, so the comparison ignores content alone.
        same.content = e.key.content;
        if (!(e.key == same)) return false;
        bytes_ -= e.png.size();
        return true;
    });
    bytes_ += png.size();
    entries_.push_front(Entry{key, std::move(png)});
    Trim();
}

void PictureCache::ForgetPage(int doc, int page) {
    std::lock_guard lock(mutex_);
    entries_.remove_if([&](const Entry& e) {
        if (e.key.doc != doc || e.key.page != page) return false;
        bytes_ -= e.png.size();
        return true;
    });
}

void PictureCache::ForgetDoc(int doc) {
    std::lock_guard lock(mutex_);
    entries_.remove_if([&](const Entry& e) {
        if (e.key.doc != doc) return false;
        bytes_ -= e.png.size();
        return true;
    });
}

void PictureCache::Trim() {
    // At least one picture stays: an 80 MB picture under the default 64 MiB limit is still kept.
    while (bytes_ > maxBytes_ && entries_.size() > 1) {
        bytes_ -= entries_.back().png.size();
        entries_.pop_back();
    }
}

}  // namespace web
