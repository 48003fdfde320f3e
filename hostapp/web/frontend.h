// The browser front end's side of the host: what the page's requests do on
// the UI thread (pen input, selection, the view, page pictures, uploads and
// downloads, the help page) and the routes that lead to it.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "hostapp/input/pen_feed.h"
#include "hostapp/view/views.h"
#include "hostapp/web/hub.h"
#include "hostapp/web/model_state.h"
#include "hostapp/web/pen_order.h"
#include "hostapp/web/pen_strokes.h"
#include "platform/ui/json.h"

namespace web {

namespace fs = std::filesystem;
namespace view = hostapp::view;

// A reply with a PNG picture, which changes nothing in the model.
Reply Picture(std::string png);

class Frontend {
public:
    Frontend(Hub& hub, fs::path uploads)
        : hub_(hub),
          strokes_([this](const StrokePlace& place, win::PenAction action, const std::vector<PagePoint>& points) {
              return FeedPen(place, action, points);
          }),
          uploads_(std::move(uploads)) {}

    void Routes(httplib::Server& server);
    ModelState& Model() { return model_; }
    // UI thread: the model as published, with the pen strokes held.
    Published Publish();
    // UI thread: ends the strokes in progress (the server stops), or those
    // nothing was heard of for a while; true when ink was written.
    bool EndStrokes() { return strokes_.EndAll(); }
    bool EndStaleStrokes() { return strokes_.EndStale(PenStrokes::Clock::now()); }
    // Any thread: when the stroke in progress times out.
    PenStrokes::Clock::time_point StrokeDeadline() const { return strokes_.NextDeadline(); }
    // UI thread (the help presenter): the help page the browser is to open.
    bool OfferHelp(const fs::path& file);
    // UI thread: renders the pictures of the pages the active view shows
    // that are not rendered yet, so that they are ready when asked for.
    void RenderShownPages();
    // UI thread, after each publish: notes which page pictures the browser
    // will ask for first. Any thread: those as <img> elements, for the page
    // itself to load while its scripts load.
    void NoteFirstPictures();
    std::string FirstPictures();
    // Any thread: sizes the active view for the window a page request says
    // it comes from, less what the page's bars take (as the last page
    // reported them), before the page's first pictures are chosen.
    void FitWindow(const httplib::Request& req);
    // UI thread: removes the uploads no view shows any more (closed, or
    // saved elsewhere).
    void RemoveClosedUploads();
    // Any thread: a whole-page picture already rendered for the view and the
    // content last published, which needs no work of the UI thread.
    bool CachedPicture(const httplib::Request& req, std::string& png);

private:
    AVDoc ActiveView(int id);
    hostapp::PenTarget Target(AVDoc view, int page, win::POINT& origin);
    bool FeedPen(const StrokePlace& place, win::PenAction action, const std::vector<PagePoint>& points);
    Reply Pen(const httplib::Request& req);
    Reply HelpReply();
    Reply Select(const httplib::Request& req);
    Reply ChangeView(const httplib::Request& req);
    Reply PagePicture(const httplib::Request& req);
    std::string WholePagePng(int id, PDDoc doc, int page, double zoom, int rotation);
    ui::Json DamagePictures(int id, std::uint64_t since);
    Reply Download(int id);
    Reply Upload(const httplib::Request& req);

    Hub& hub_;
    ModelState model_;
    PenStrokes strokes_;
    win::POINT lastFed_{0, 0};   // the last point fed of the live stroke, in window pixels
    fs::path uploads_;
    int uploadCount_ = 0;
    std::map<fs::path, fs::path> uploadFolders_;   // an uploaded document's file: its folder
    std::map<int, std::string> bitmapPngs_;
    struct ShownView {
        double zoom;
        int rotation;
        unsigned content;
    };
    std::mutex firstMutex_;
    std::string firstPictures_;
    std::map<int, ShownView> shownViews_;   // by document id, as last published
    PenOrder penOrder_;
    double pixelScale_ = 1;   // the browser's device pixels per CSS pixel (UI thread)
    // What the page's bars and scroll bar take of its window (UI thread).
    int barsWidth_ = 15, barsHeight_ = 61;
    std::mutex helpMutex_;
    fs::path help_;              // the help page last asked for
    bool helpAsked_ = false;     // UI thread: during the task that asked
};

}  // namespace web
