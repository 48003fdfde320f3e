#include "hostapp/web/frontend.h"

#include <climits>
#include <sstream>

#include "hostapp/core/atoms.h"
#include "hostapp/core/ui.h"
#include "hostapp/pdf/page_image.h"
#include "hostapp/tables/impl.h"
#include "hostapp/text/text_services.h"
#include "hostapp/web/http_util.h"
#include "hostapp/web/request_params.h"
#include "platform/win/resources.h"
#include "platform/win/system.h"

namespace web {
namespace {

// ---- Running the host's work -----------------------------------------------

// Runs body on the UI thread; host errors and refusals become statuses.
// The state sent back leaves out the user interface when the request says
// (parameter "ui", the uiVersion of the state it has) that the browser has it.
template <typename Body>
Reply OnUi(Hub& hub, Body body, std::uint64_t knownUi = 0) {
    return hub.Call([body]() mutable -> Reply { return GuardHostErrors(body); }, knownUi);
}

}  // namespace

void Frontend::Routes(httplib::Server& server) {
    using httplib::Request;
    using httplib::Response;
    auto ui = [this](auto body) {
        return [this, body](const Request& req, Response& res) {
            // The task may outlive this request (an alert comes up meanwhile).
            auto copy = std::make_shared<Request>(req);
            Send(res, OnUi(hub_, [body, copy]() { return body(*copy); }, KnownUi(req)));
        };
    };
    // What changes the tool, the view or the document first ends the strokes
    // in progress, writing what was drawn of them.
    auto endingStrokes = [this](auto body) {
        return [this, body](const Request& req) {
            strokes_.EndAll();
            return body(req);
        };
    };
    server.Get("/api/state", [this](const Request& req, Response& res) {
        try {
            const long since = req.has_param("since") ? ParseLong(req.get_param_value("since"), "since", 0, LONG_MAX) : 0;
            const long wait = req.has_param("wait") ? ParseLong(req.get_param_value("wait"), "wait", 0, 30000) : 0;
            res.set_content(hub_.WaitState(static_cast<std::uint64_t>(since), static_cast<int>(wait), KnownUi(req)),
                            "application/json");
        } catch (const HttpError& e) {
            res.status = e.status;
            res.set_content(ErrorJson(e.message), "application/json");
        }
    });
    server.Post("/api/answer", [this](const Request& req, Response& res) {
        try {
            if (!hub_.Answer(IntParam(req, "id", 0, 1 << 30), Param(req, "answer")))
                throw HttpError{409, "no such alert waits for that answer"};
            res.set_content(hub_.State(), "application/json");
        } catch (const HttpError& e) {
            res.status = e.status;
            res.set_content(ErrorJson(e.message), "application/json");
        }
    });
    server.Post("/api/cancel", [this](const Request&, Response& res) {
        hostapp::text::RequestCancel();
        res.set_content(hub_.State(), "application/json");
    });
    server.Post("/api/press", ui(endingStrokes([this](const Request& req) -> Reply {
        helpAsked_ = false;
        switch (hostapp::Press(Param(req, "name"))) {
            case hostapp::PressResult::Ran:
            case hostapp::PressResult::NoAction: return HelpReply();
            case hostapp::PressResult::Disabled: throw HttpError{409, req.get_param_value("name") + " is disabled"};
            case hostapp::PressResult::NotFound: break;
        }
        throw HttpError{404, "no button or menu item named '" + req.get_param_value("name") + "'"};
    })));
    server.Post("/api/tool", ui(endingStrokes([](const Request& req) -> Reply {
        const std::string type = Param(req, "type");
        for (AVTool tool : hostapp::Tools()) {
            const char* name = hostapp::AtomString(hostapp::ToolType(tool));
            if (name != nullptr && type == name) {
                hostapp::SetActiveTool(tool, true);
                return {};
            }
        }
        throw HttpError{404, "no tool named '" + type + "'"};
    })));
    server.Post("/api/view", ui([this](const Request& req) { return ChangeView(req); }));
    server.Post("/api/activate", ui(endingStrokes([this](const Request& req) -> Reply {
        ActiveView(IntParam(req, "doc", 1, 1 << 30));
        return {};
    })));
    // POST /api/pen?doc=D&page=P&phase=down|move|up[&end=tip|eraser][&stroke=ID&n=N]
    // with the points "x,y;x,y" (page-picture pixels) as a plain-text body
    // or the parameter pts. Answers the state (a move that wrote nothing:
    // {}), "held": true while the stroke waits for another to end, and with
    // the pen-up, the pictures of what the host drew.
    server.Post("/api/pen", [this](const Request& req, Response& res) {
        // Batches are numbered within their stroke when the page numbers them.
        const bool ordered = req.has_param("stroke") && req.has_param("n");
        const std::string stroke = ordered ? req.get_param_value("stroke") : std::string();
        int n = 0;
        try {
            if (ordered) n = static_cast<int>(ParseLong(req.get_param_value("n"), "n", 0, 1 << 30));
            if (stroke.size() > kMaxStrokeId) throw HttpError{400, "a stroke id has at most 64 characters"};
        } catch (const HttpError& e) {
            Send(res, Reply{e.status, ErrorJson(e.message)});
            return;
        }
        if (ordered) penOrder_.WaitTurn(stroke, n);
        auto copy = std::make_shared<Request>(req);
        const Reply reply = OnUi(hub_, [this, copy]() { return Pen(*copy); }, KnownUi(req));
        // 202: an alert came up first, and the batch is taken once it is answered.
        if (ordered && (reply.status == 200 || reply.status == 202)) penOrder_.Taken(stroke, n);
        Send(res, reply);
    });
    server.Post("/api/hover", ui([this](const Request& req) -> Reply {
        AVDoc v = model_.Doc(IntParam(req, "doc", 1, 1 << 30));
        AVPageView pv = view::CheckView(v).pageView.get();
        hostapp::PenTarget target{pv->window, pv, {}};
        AVDevCoord ox = 0, oy = 0;
        view::DeviceOriginOffset(pv, ox, oy);
        target.deviceOffset = {ox, oy};
        hostapp::HoverAt(target, {IntParam(req, "x", -100000, 100000), IntParam(req, "y", -100000, 100000)});
        return {};
    }));
    server.Post("/api/select", ui([this](const Request& req) { return Select(req); }));
    // A failed save says why in the host's words (the path and the reason).
    server.Post("/api/save", ui(endingStrokes([this](const Request& req) -> Reply {
        hostimpl::PDDocSave(view::CheckView(model_.Doc(IntParam(req, "doc", 1, 1 << 30))).doc, nullptr);
        return {};
    })));
    server.Get("/api/download",
               ui(endingStrokes([this](const Request& req) { return Download(IntParam(req, "doc", 1, 1 << 30)); })));
    server.Post("/api/close", ui(endingStrokes([this](const Request& req) -> Reply {
        const int id = IntParam(req, "doc", 1, 1 << 30);
        view::CloseDocView(model_.Doc(id));
        strokes_.Forget(id);
        return {};
    })));
    server.Post("/api/open", ui(endingStrokes([this](const Request& req) { return Upload(req); })));
    // The help page the plug-in asked for, in a tab of its own: a page of
    // text with a style sheet of its own and nothing else.
    server.Get("/api/help", [this](const Request&, Response& res) {
        fs::path file;
        {
            std::lock_guard lock(helpMutex_);
            file = help_;
        }
        std::ifstream in(file, std::ios::binary);
        if (file.empty() || !in) {
            Send(res, Reply{404, ErrorJson("no help page was asked for")});
            return;
        }
        std::ostringstream text;
        text << in.rdbuf();
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src 'self' data:; "
                                                  "frame-ancestors 'none'");
        res.set_content(text.str(), "text/html; charset=utf-8");
    });
    server.Get("/api/page", [this, ui](const Request& req, Response& res) {
        std::string png;
        if (CachedPicture(req, png)) return Send(res, Picture(std::move(png)));
        ui([this](const Request& r) { return PagePicture(r); })(req, res);
    });
    server.Get("/api/bitmap", ui([this](const Request& req) -> Reply {
        const int id = IntParam(req, "id", 1, 1 << 30);
        auto cached = bitmapPngs_.find(id);
        if (cached != bitmapPngs_.end()) return Picture(cached->second);
        win::BitmapInfo info{};
        AVIcon icon = model_.Bitmap(id);
        if (icon == nullptr || !win::GetBitmapInfo(icon, &info)) throw HttpError{404, "no such bitmap"};
        std::string png = hostapp::pdf::EncodeRgbaPng(info.width, info.height, *info.pixels);
        bitmapPngs_[id] = png;
        return Picture(std::move(png));
    }));
    server.Get("/api/cursor", ui([this](const Request& req) -> Reply {
        win::CursorInfo info{};
        win::HCURSOR cursor = model_.Cursor(IntParam(req, "id", 1, 1 << 30));
        if (cursor == nullptr || !win::GetCursorInfo(cursor, &info) || info.cells == nullptr || info.cells->empty())
            throw HttpError{404, "no such cursor"};
        // Cells: 0 transparent, 1 black, 2 white, 3 inverted (drawn black on white's edge).
        std::vector<std::uint8_t> rgba(info.cells->size() * 4, 0);
        for (size_t i = 0; i < info.cells->size(); ++i) {
            const std::uint8_t c = (*info.cells)[i];
            const std::uint8_t v = c == 2 ? 255 : 0;
            if (c != 0) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = v, rgba[i * 4 + 3] = 255;
        }
        return Picture(hostapp::pdf::EncodeRgbaPng(info.width, info.height, rgba));
    }));
}

}  // namespace web
