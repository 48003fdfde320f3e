/*
 * Helpers the HTTP handlers share. Param fetches a request value or throws HttpError 400, and
 * IntParam and DoubleParam pass that value through ParseLong or ParseDouble, which accept only a
 * whole, finite number within bounds. Send copies a Reply onto the httplib response. SafeFileName
 * and StoreFile reduce a browser-given name to a small character set and write the bytes. Base64
 * encodes binary data for JSON, and GuardHostErrors turns exceptions that leave a task into
 * HttpError statuses.
 */
#include "hostapp/web/http_util.h"

#include <httplib.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/ui/json.h"
#include "hostapp/pdf/model.h"
#include "hostapp/pdf/error_text.h"
#include "sdk/except.h"

namespace web {

std::string Param(const httplib::Request& req, const char* key) {
    if (!req.has_param(key)) throw HttpError{400, std::string("missing parameter '") + key + "'"};
    return req.get_param_value(key);
}

long ParseLong(const std::string& text, const char* key, long lo, long hi) {
    // errno is cleared first because strtol sets it only on overflow, so a value left over from an
    // earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Rejects empty text, trailing characters (end not at the terminator, as in "12x"), overflow
    // and values outside lo..hi; strtol still skips leading whitespace.
    if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
        throw HttpError{400, std::string("bad value for '") + key + "'"};
    return v;
}

double ParseDouble(const std::string& text, const char* key, double lo, double hi) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // isfinite rules out "inf" and "nan", which strtod parses without setting errno; errno catches
    // overflow.
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v) || v < lo || v > hi)
        throw HttpError{400, std::string("bad value for '") + key + "'"};
    return v;
}

int IntParam(const httplib::Request& req, const char* key, long lo, long hi) {
    return static_cast<int>(ParseLong(Param(req, key), key, lo, hi));
}

double DoubleParam(const httplib::Request& req, const char* key, double lo, double hi) {
    return ParseDouble(Param(req, key), key, lo, hi);
}


void Send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    if (!reply.fileName.empty()) {
        std::string safe;
        // Quotes, backslashes and control characters become '_' so the name cannot end the quoted
        // value or break the header line; a"b.pdf is sent as a_b.pdf.
        for (char c : reply.fileName) safe += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
        res.set_header("Content-Disposition", "attachment; filename=\"" + safe + "\"");
    }
    res.set_content(reply.body, reply.contentType.c_str());
}

std::string SafeFileName(const std::string& given, const std::string& fallback) {
    std::string name;
    // Only the last path component is kept, so directory parts such as "../x/" are dropped before
    // the characters are filtered.
    for (char c : std::filesystem::path(given).filename().string())
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
    // An empty name or one starting with '.' gets the fallback in front: ".pdf" with fallback
    // "file" becomes "file.pdf".
    if (name.empty() || name[0] == '.') name = fallback + name;
    // Keeps the last 100 characters, so the extension survives the cut.
    if (name.size() > 100) name = name.substr(name.size() - 100);
    return name;
}

void StoreFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked once after the write; a failed open leaves the stream failed too, so both cases give
    // 507.
    if (!out) throw HttpError{507, "could not store the file"};
}

std::string Base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // The loop takes whole triples only; one or two leftover bytes are handled below with padding.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
        // One leftover byte gives two digits and "=="; two give three digits and "=": "M" becomes
        // "TQ==", and "Ma" becomes "TWE=".
        out += {digits[v >> 18], digits[(v >> 12) & 63], two ? digits[(v >> 6) & 63] : '=', '='};
    }
    return out;
}

Reply GuardHostErrors(const std::function<Reply()>& body) {
    // Clears the error detail before the body runs, so any detail present afterwards was set by
    // this body.
    hostapp::pdf::SetErrorDetail({});
    try {
        return body();
    } catch (const HttpError&) {
        // An HttpError passes through unchanged and keeps the status the body chose.
        throw;
    } catch (const sdk::HostError& e) {
        // A missing view or a bad page number is a 404; any other host error is a 422, with the
        // host's text for its code.
        const int status = e.code == avErrNoView || e.code == pdErrBadPageNumber ? 404 : 422;
        throw HttpError{status, hostapp::pdf::DocErrorText(e.code)};
    } catch (const std::exception& e) {
        // Any other standard exception becomes a 500 with its what() text; exceptions of other
        // types propagate.
        throw HttpError{500, e.what()};
    }
}

}  // namespace web
