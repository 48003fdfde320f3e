/*
 * Moves PDF files between the browser and the server's folder, and hands the browser the help
 * page. An upload goes into a fresh numbered folder under uploads_ and is recorded in
 * uploadFolders_ only once it opened; RemoveClosedUploads later deletes each folder whose document
 * no view shows. A download saves the document to a temporary copy, reads it back and deletes it.
 * OfferHelp records the page under helpMutex_ and flags helpAsked_, which HelpReply turns into one
 * attached link.
 */
#include "hostapp/web/frontend.h"

#include <fstream>
#include <set>
#include <sstream>

#include "hostapp/pdf/model.h"
#include "hostapp/tables/impl.h"
#include "hostapp/web/http_util.h"
#include "hostapp/web/reading_routes.h"

namespace web {

Reply Frontend::Download(int id) {
    AVDoc v = model_.Doc(id);
    PDDoc doc = view::CheckView(v).doc;
    const std::string name = hostapp::pdf::CheckDoc(doc).path.filename().string();
    // The counter shared with the upload folders, plus the "download-" prefix, keeps the copy's
    // name clear of any upload folder.
    const fs::path copy = uploads_ / ("download-" + std::to_string(++uploadCount_) + ".pdf");
    hostimpl::PDDocSave(doc, copy.string().c_str());
    std::ifstream in(copy, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::error_code ec;
    fs::remove(copy, ec);
    Reply reply{200, bytes.str(), "application/pdf"};
    reply.fileName = name;
    return reply;
}

// A file from the browser's file picker: written into the server's own
// folder under a name made of safe characters, then opened.
Reply Frontend::Upload(const httplib::Request& req) {
    if (!req.is_multipart_form_data() || !req.has_file("file")) throw HttpError{400, "want a PDF file in field 'file'"};
    const httplib::MultipartFormData file = req.get_file_value("file");
    // A file passes when "%PDF-" starts it or appears within its first 1024 bytes; when absent,
    // find returns npos, which exceeds 1024.
    if (file.content.rfind("%PDF-", 0) != 0 && file.content.find("%PDF-") > 1024)
        throw HttpError{415, "the file is not a PDF file"};
    const std::string name = SafeFileName(file.filename, "document");
    const fs::path folder = uploads_ / std::to_string(++uploadCount_);
    fs::create_directory(folder);
    const fs::path path = folder / name;
    StoreFile(path, file.content);
    try {
        AVDoc opened = view::OpenDocView(path);
        model_.IdOf(opened);
        ShowForReading(opened);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        throw;
    }
    uploadFolders_[path] = folder;
    return {};
}

bool Frontend::OfferHelp(const fs::path& file) {
    {
        std::lock_guard lock(helpMutex_);
        help_ = file;
    }
    helpAsked_ = true;
    return true;
}

// The reply to a press; when the press asked for help, the page is to be
// opened by the browser that pressed.
Reply Frontend::HelpReply() {
    Reply reply;
    if (helpAsked_) reply.attach = [] { return ui::Json{{"help", "/api/help"}}; };
    // Cleared so that only this reply carries the help link.
    helpAsked_ = false;
    return reply;
}

void Frontend::RemoveClosedUploads() {
    if (uploadFolders_.empty()) return;
    std::set<fs::path> shown;
    for (AVDoc v : view::DocViews()) shown.insert(hostapp::pdf::CheckDoc(view::CheckView(v).doc).path);
    for (auto it = uploadFolders_.begin(); it != uploadFolders_.end();) {
        if (shown.count(it->first) != 0) {
            ++it;
            continue;
        }
        std::error_code ec;
        fs::remove_all(it->second, ec);
        it = uploadFolders_.erase(it);
    }
}

}  // namespace web
