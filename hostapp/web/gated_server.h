// The browser front end's HTTP server: cpp-httplib's request handling
// behind a gate of our own that owns the connections.
//
// The library gives each connection a thread of a fixed pool for as long as
// it lives, and bounds neither the time a client takes to send a request's
// head nor the connections one client holds: a local user without the token
// could hold every thread with slow or idle connections. Here one thread
// reads the heads of all connections without blocking, each within a time
// and a size; only a complete head goes to a worker, which has the library
// parse and answer that one request; the connection then comes back to wait
// for its next one. Connections are counted by the local user that opened
// them, and some workers are kept for requests that carry the token.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace web {

struct GateLimits {
    // From a connection's opening (or the end of its last reply) to the end
    // of its next request's head.
    std::chrono::milliseconds headTime{5000};
    size_t headBytes = 64u << 10;
    // Connections of one local user waiting for a head (but those that
    // carried the token); past it that user's oldest waiting one is closed.
    size_t waitingPerUser = 32;
    size_t connections = 512;   // open at once (past it the most waiting user's oldest is closed)
    size_t workers = 64;
    size_t workersWithoutToken = 4;
    std::chrono::milliseconds ioTime{5000};       // one read of a body or write of a reply
    std::chrono::milliseconds lingerTime{2000};   // input read and dropped after a last reply
    size_t requestsPerConnection = 1000;
    size_t body = 1u << 20;   // what a request may send unless LimitBody says otherwise
};

// How a request's headers frame its body.
struct BodyFraming {
    bool chunked = false;
    bool malformed = false;       // Content-Length repeated or not a number, or another transfer coding
    std::uint64_t length = 0;     // Content-Length (0 without one)
};
BodyFraming FramingOf(const httplib::Request& req);

class GatedServer : public httplib::Server {
public:
    // carriesToken tells from a request's head whether it carries the token.
    explicit GatedServer(std::function<bool(std::string_view head)> carriesToken, GateLimits limits = {});
    ~GatedServer() override;
    GatedServer(const GatedServer&) = delete;
    GatedServer& operator=(const GatedServer&) = delete;

    // Listens on 127.0.0.1:port (0: any free port); the port, or -1.
    int Bind(int port);
    // Serves until Stop (in place of listen_after_bind).
    void Run();
    // Any thread (in place of stop).
    void Stop();

    // The gate first marks a reply after which the connection closes (its
    // request's body was not read to its end); then handler runs, as the
    // library's post-routing handler.
    GatedServer& set_post_routing_handler(Handler handler);

    // For the request being served on the calling thread, from its handlers:
    // the most body bytes it may send; reading past them fails it.
    static void LimitBody(size_t bytes);
    // Whether reading its body failed on that limit.
    static bool BodyOverLimit();

private:
    struct Connection;
    struct Parts;
    class RequestStream;
    enum class After;

    void PollLoop();
    void WorkerLoop();
    void ServeOne(Connection& c);

    void Accept();
    void Admit(int fd, const sockaddr_in& peer);
    void ReadHead(Connection& c);
    void Linger(Connection& c);
    void Dispatch(Connection& c);
    void TakeBack();
    void CloseExpired();
    void Close(Connection& c);
    bool CloseOldest(const std::function<bool(const Connection&)>& among);
    bool Evict(uid_t user);
    bool EvictAnyone();
    void Watch(Connection& c);

    std::function<bool(std::string_view)> carriesToken_;
    GateLimits limits_;
    std::unique_ptr<Parts> parts_;
    std::atomic<bool> stopping_{false};
    static thread_local RequestStream* current_;
};

}  // namespace web
