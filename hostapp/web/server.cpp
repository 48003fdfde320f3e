#include "hostapp/web/server.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "hostapp/core/active_view.h"
#include "hostapp/core/application.h"
#include "hostapp/core/scratch_folder.h"
#include "hostapp/pdf/error_text.h"
#include "hostapp/pdf/model.h"
#include "hostapp/text/text_services.h"
#include "hostapp/view/views.h"
#include "hostapp/web/access.h"
#include "hostapp/web/browser_launch.h"
#include "hostapp/web/browser_presenters.h"
#include "hostapp/web/dialogs.h"
#include "hostapp/web/frontend.h"
#include "hostapp/web/gated_server.h"
#include "hostapp/web/hub.h"
#include "hostapp/web/index_page.h"
#include "hostapp/web/reading_routes.h"
#include "hostapp/web/request_guard.h"
#include "platform/win/help.h"
#include "sdk/except.h"

namespace web {
namespace {

constexpr const char* kScratchPrefix = "scribova-serve-";

std::atomic<bool> gStopSent{false};   // the signal thread has stopped the server and the hub

// Ends the strokes nothing was heard of for their time-out (a closed tab, a
// dropped connection: no pen-up comes).
class StrokeWatch {
public:
    StrokeWatch(Hub& hub, Frontend& frontend) : thread_([this, &hub, &frontend] { Run(hub, frontend); }) {}
    ~StrokeWatch() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    StrokeWatch(const StrokeWatch&) = delete;
    StrokeWatch& operator=(const StrokeWatch&) = delete;

private:
    void Run(Hub& hub, Frontend& frontend) {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(250));
            if (stop_ || PenStrokes::Clock::now() < frontend.StrokeDeadline()) continue;
            lock.unlock();
            // Refused while an alert or a dialog is up: tried again after it.
            hub.Call([&frontend] {
                Reply reply;
                reply.changes = frontend.EndStaleStrokes();
                return reply;
            });
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;   // last: started once the rest is made
};

// What stopping the server discards, said on its terminal.
void ReportUnsaved() {
    bool any = false;
    for (AVDoc v : view::DocViews()) {
        const PDDocRec_& doc = hostapp::pdf::CheckDoc(view::CheckView(v).doc);
        if (!doc.needsSave) continue;
        std::fprintf(stderr, "scribova-host: the unsaved changes to %s are discarded\n", doc.path.string().c_str());
        any = true;
    }
    if (!any) std::fprintf(stderr, "scribova-host: stopped; nothing was left unsaved\n");
}

}  // namespace

int Serve(const hostapp::HostOptions& host, const ServeOptions& options) {
    // Ctrl-C and SIGTERM go to one thread that stops the server in order; a
    // second one ends the process at once (saves are atomic: no file is
    // damaged either way).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Hub hub;
    // Uploads, dialogs' files and downloads live in a folder of the server's
    // own; those of servers that were killed go first.
    hostapp::ScratchFolder::RemoveLeftovers(kScratchPrefix);
    const hostapp::ScratchFolder scratch(kScratchPrefix);
    Frontend frontend(hub, scratch.Path());
    DialogFront dialogs(hub, scratch.Path());
    InstallPresenters(hub);
    ObserveProgress(hub);
    hostapp::StartApplication(host);
    for (const fs::path& file : options.files) {
        try {
            AVDoc opened = view::OpenDocView(file);
            frontend.Model().IdOf(opened);
            ShowForReading(opened);
        } catch (const sdk::HostError& e) {
            std::fprintf(stderr, "scribova-host: %s: %s\n", file.string().c_str(),
                         hostapp::pdf::ErrorText(e.code).c_str());
            return 1;
        }
    }

    Access access(options.token);
    // Requests that carry the cookie (or the address's token) are served
    // first, by workers that the others cannot take.
    GatedServer server([&access](std::string_view head) { return access.Carries(head); });
    server.set_payload_max_length(kMaxUpload);
    const int port = server.Bind(options.port);
    if (port <= 0) {
        std::fprintf(stderr, "scribova-host: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    Guard(server, access, port);
    ServeAssets(server, [&hub, &frontend](const httplib::Request& req, const std::string& nonce) {
        frontend.FitWindow(req);
        return IndexPage(hub.State(), frontend.FirstPictures(), nonce);
    });
    frontend.Routes(server);
    dialogs.Routes(server);
    ReadingRoutes(server, hub, frontend.Model());

    const std::string url = Address(port, access.AddressToken());
    std::printf("serving on %s\n", url.c_str());
    std::fflush(stdout);
    if (options.open) LaunchBrowser(url);

    std::thread http([&server] { server.Run(); });
    std::thread signals([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        std::fprintf(stderr, "scribova-host: stopping\n");
        hostapp::text::RequestCancel();
        server.Stop();
        hub.Stop();   // ends the UI loop
        gStopSent = true;
        gStopSent.notify_all();
        sigwait(&stopSignals, &signal);
        std::_Exit(130);
    });
    gAsking = true;
    dialogs.Install();
    win::SetHelpPresenter([&frontend](const win::HelpRequest& request) { return frontend.OfferHelp(request.file); });
    std::optional<StrokeWatch> watch(std::in_place, hub, frontend);
    hub.RunUiLoop(
        [&frontend, &dialogs] {
            dialogs.OfferDownloads();
            frontend.RemoveClosedUploads();
            Published published = frontend.Publish();
            frontend.NoteFirstPictures();
            return published;
        },
        [&frontend] { frontend.RenderShownPages(); });
    gAsking = false;
    watch.reset();
    // The signal thread lives on (for a second signal): it must be done with
    // the hub and the server before they go.
    gStopSent.wait(false);
    http.join();
    signals.detach();   // waits for a second signal until the process ends
    // A save that was under way when the signal came has finished: what is
    // discarded is what is unsaved now, a stroke being drawn included.
    frontend.EndStrokes();
    ReportUnsaved();
    win::SetHelpPresenter({});
    hostapp::text::SetProgressObserver(nullptr);
    hostapp::QuitApplication();
    return 0;
}

}  // namespace web
