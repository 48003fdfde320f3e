// Whole-page pictures already rendered, so that a page shown again (a reload,
// a second tab, the first page right after the server starts) is sent at
// once instead of being rendered anew. A picture is kept for the content it
// shows: it is found only while the document's drawn content is unchanged
// (its change generation, not counting changes of its needs-save flag) and
// until an invalidation of its page drops it. Safe to use from any thread.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>

namespace web {

struct PictureKey {
    int doc = 0;          // the front end's id of the document view (never reused)
    int page = 0;
    double zoom = 1;
    int rotation = 0;
    unsigned content = 0; // the document's change generation it was rendered at

    bool operator==(const PictureKey&) const = default;
};

class PictureCache {
public:
    explicit PictureCache(size_t maxBytes = 64u << 20) : maxBytes_(maxBytes) {}

    // The PNG for key into png; false when there is none.
    bool Find(const PictureKey& key, std::string& png);
    void Store(const PictureKey& key, std::string png);
    // Drops the pictures of a page (any zoom, rotation, content).
    void ForgetPage(int doc, int page);
    // Drops every picture of a document view.
    void ForgetDoc(int doc);

private:
    struct Entry {
        PictureKey key;
        std::string png;
    };
    void Trim();

    std::mutex mutex_;
    std::list<Entry> entries_;   // most recently used first
    size_t bytes_ = 0;
    size_t maxBytes_;
};

}  // namespace web
