#include "hostapp/web/gated_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hostapp/web/peer_user.h"

namespace web {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uid_t kUnknownUser = static_cast<uid_t>(-1);   // the kernel would not say: one shared count
constexpr auto kSweepEvery = std::chrono::milliseconds(100);
constexpr size_t kReadChunk = 16u << 10;
constexpr int kAcceptsPerWake = 16;   // then the waiting connections get their turn

// Waits until fd is ready for events or deadline passes.
bool WaitUntil(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0) return false;
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)) + 1);
        if (n > 0) return (p.revents & events) != 0 || (p.revents & (POLLHUP | POLLERR)) != 0;
        if (n < 0 && errno != EINTR) return false;
    }
}

std::optional<std::uint64_t> ParseLength(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end) return std::nullopt;
    return value;
}

}  // namespace

BodyFraming FramingOf(const httplib::Request& req) {
    BodyFraming framing;
    const size_t lengths = req.get_header_value_count("Content-Length");
    if (req.has_header("Transfer-Encoding")) {
        framing.chunked = true;
        framing.malformed = lengths > 0 || req.get_header_value_count("Transfer-Encoding") > 1 ||
                            strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") != 0;
        return framing;
    }
    if (lengths == 0) return framing;
    const std::optional<std::uint64_t> length = ParseLength(req.get_header_value("Content-Length"));
    framing.malformed = lengths > 1 || !length;
    framing.length = length.value_or(0);
    return framing;
}

// What becomes of a connection after a worker served a request on it.
enum class GatedServer::After {
    KeepAlive,   // waits for the next request
    Linger,      // its input is read and dropped for a while, so the client reads the reply and not a reset
    Close,
};

// One client connection. The poll thread owns it while it waits for a
// request head or lingers; a worker while it is queued or served.
struct GatedServer::Connection {
    enum class State { Waiting, Lingering, Out };
    int fd = -1;
    uid_t user = kUnknownUser;
    sockaddr_in peer{};
    sockaddr_in local{};
    std::string pending;      // read, not yet served: the next head and whatever came after it
    size_t headEnd = 0;       // bytes of pending the complete head takes
    Clock::time_point since;  // the wait began (the oldest waiting is closed first)
    Clock::time_point deadline;
    State state = State::Waiting;
    bool priority = false;    // its head carries the token
    bool trusted = false;     // a head on it carried the token: others never push it out
    size_t served = 0;
    After after = After::Close;
};

struct GatedServer::Parts {
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;   // an eventfd: workers hand connections back, Stop
    sockaddr_in address{};
    std::map<int, std::unique_ptr<Connection>> connections;   // by descriptor; the poll thread's

    std::mutex mutex;   // what follows, between the poll thread and the workers
    std::condition_variable work;
    std::deque<Connection*> withToken;
    std::deque<Connection*> withoutToken;
    size_t runningWithoutToken = 0;
    std::vector<Connection*> returned;
    bool stopping = false;

    ~Parts() {
        CloseAll();
        for (int fd : {epollFd, wakeFd})
            if (fd >= 0) close(fd);
    }
    // Every connection and the listening socket (the wake-up stays for Stop).
    void CloseAll() {
        for (auto& [fd, c] : connections) close(fd);
        connections.clear();
        if (listenFd >= 0) close(listenFd);
        listenFd = -1;
    }
    void Wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wakeFd, &one, sizeof one);
    }
};

// One request's bytes: its head and whatever came after it from the
// connection's pending bytes, then the socket, each read and write within
// the I/O time. The body is counted against its limit.
class GatedServer::RequestStream final : public httplib::Stream {
public:
    RequestStream(Connection& c, std::chrono::milliseconds ioTime, size_t bodyLimit)
        : c_(c), ioTime_(ioTime), bodyLimit_(bodyLimit) {}

    bool is_readable() const override {
        return used_ < c_.pending.size() || WaitUntil(c_.fd, POLLIN, Clock::now() + ioTime_);
    }
    bool is_writable() const override { return WaitUntil(c_.fd, POLLOUT, Clock::now() + ioTime_); }

    ssize_t read(char* ptr, size_t size) override {
        const bool inHead = used_ < c_.headEnd;
        if (inHead) {
            size = std::min(size, c_.headEnd - used_);
        } else {
            if (bodyRead_ >= bodyLimit_) {
                overLimit_ = true;
                return -1;
            }
            size = static_cast<size_t>(std::min<std::uint64_t>(size, bodyLimit_ - bodyRead_));
        }
        ssize_t n = 0;
        if (used_ < c_.pending.size()) {
            n = static_cast<ssize_t>(std::min(size, c_.pending.size() - used_));
            std::memcpy(ptr, c_.pending.data() + used_, static_cast<size_t>(n));
            used_ += static_cast<size_t>(n);
        } else {
            n = Receive(ptr, size);
            if (n <= 0) return n;
        }
        if (!inHead) bodyRead_ += static_cast<std::uint64_t>(n);
        return n;
    }

    ssize_t write(const char* ptr, size_t size) override {
        const auto deadline = Clock::now() + ioTime_;
        for (;;) {
            const ssize_t n = send(c_.fd, ptr, size, MSG_NOSIGNAL);
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitUntil(c_.fd, POLLOUT, deadline)) {
                broken_ = true;
                return -1;
            }
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Describe(c_.peer, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Describe(c_.local, ip, port); }
    socket_t socket() const override { return c_.fd; }

    void LimitBody(size_t bytes) { bodyLimit_ = bytes; }
    bool OverLimit() const { return overLimit_; }
    bool Broken() const { return broken_; }
    void SetFraming(const BodyFraming& framing) { framing_ = framing; }
    // Whether the request ends where the next one would start: its head was
    // parsed and its body read to the length it declared.
    bool EndKnown() const {
        return framing_ && !framing_->malformed && !framing_->chunked && bodyRead_ == framing_->length && !overLimit_;
    }
    // The bytes read past this request: the start of the next one.
    std::string Rest() const { return c_.pending.substr(std::min(used_, c_.pending.size())); }

private:
    ssize_t Receive(char* ptr, size_t size) {
        const auto deadline = Clock::now() + ioTime_;
        for (;;) {
            const ssize_t n = recv(c_.fd, ptr, size, 0);
            if (n > 0) return n;
            if (n == 0) {
                broken_ = true;   // the client went before its body was whole
                return 0;
            }
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitUntil(c_.fd, POLLIN, deadline)) {
                broken_ = true;
                return -1;
            }
        }
    }
    static void Describe(const sockaddr_in& address, std::string& ip, int& port) {
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(address.sin_port);
    }

    Connection& c_;
    std::chrono::milliseconds ioTime_;
    size_t bodyLimit_;
    std::optional<BodyFraming> framing_;   // set once the library has parsed the head
    size_t used_ = 0;   // bytes of c_.pending handed out
    std::uint64_t bodyRead_ = 0;
    bool overLimit_ = false;
    bool broken_ = false;   // a read or write failed: the connection is of no further use
};

thread_local GatedServer::RequestStream* GatedServer::current_ = nullptr;

GatedServer::GatedServer(std::function<bool(std::string_view head)> carriesToken, GateLimits limits)
    : carriesToken_(std::move(carriesToken)), limits_(limits), parts_(std::make_unique<Parts>()) {
    // What the library's replies say of keep-alive (the gate does the keeping).
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits_.headTime).count());
    set_keep_alive_max_count(limits_.requestsPerConnection);
    set_post_routing_handler([](const httplib::Request&, httplib::Response&) {});
}

GatedServer& GatedServer::set_post_routing_handler(Handler handler) {
    httplib::Server::set_post_routing_handler([handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        // A client that reused the connection would have its next request
        // taken for the rest of this one's body, or meet the connection closing.
        if (current_ != nullptr && !current_->EndKnown()) {
            res.headers.erase("Keep-Alive");
            res.set_header("Connection", "close");
        }
        handler(req, res);
    });
    return *this;
}

GatedServer::~GatedServer() = default;

int GatedServer::Bind(int port) {
    Parts& p = *parts_;
    p.listenFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    p.epollFd = epoll_create1(EPOLL_CLOEXEC);
    p.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (p.listenFd < 0 || p.epollFd < 0 || p.wakeFd < 0) return -1;
    // A restarted server may take its port again at once; no other socket may share it.
    const int on = 1;
    setsockopt(p.listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    p.address.sin_family = AF_INET;
    p.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    p.address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof p.address;
    if (::bind(p.listenFd, reinterpret_cast<sockaddr*>(&p.address), sizeof p.address) != 0 ||
        ::listen(p.listenFd, SOMAXCONN) != 0 ||
        getsockname(p.listenFd, reinterpret_cast<sockaddr*>(&p.address), &length) != 0)
        return -1;
    for (int fd : {p.listenFd, p.wakeFd}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (epoll_ctl(p.epollFd, EPOLL_CTL_ADD, fd, &event) != 0) return -1;
    }
    // The library checks this socket to tell whether the server is stopping.
    svr_sock_ = p.listenFd;
    return ntohs(p.address.sin_port);
}

void GatedServer::Run() {
    std::vector<std::thread> workers;
    for (size_t i = 0; i < limits_.workers; ++i) workers.emplace_back([this] { WorkerLoop(); });
    PollLoop();
    {
        std::lock_guard lock(parts_->mutex);
        parts_->stopping = true;
    }
    parts_->work.notify_all();
    for (std::thread& worker : workers) worker.join();
    svr_sock_ = INVALID_SOCKET;
    parts_->CloseAll();
}

void GatedServer::Stop() {
    stopping_ = true;
    parts_->Wake();
}

void GatedServer::LimitBody(size_t bytes) {
    if (current_ != nullptr) current_->LimitBody(bytes);
}

bool GatedServer::BodyOverLimit() { return current_ != nullptr && current_->OverLimit(); }

// ---- The poll thread --------------------------------------------------------

void GatedServer::PollLoop() {
    Parts& p = *parts_;
    auto nextSweep = Clock::now() + kSweepEvery;
    epoll_event events[64];
    while (!stopping_) {
        const int n = epoll_wait(p.epollFd, events, 64, static_cast<int>(kSweepEvery.count()));
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == p.listenFd) {
                Accept();
            } else if (fd == p.wakeFd) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t r = read(p.wakeFd, &count, sizeof count);
                TakeBack();
            } else if (auto it = p.connections.find(fd); it != p.connections.end()) {
                Connection& c = *it->second;
                if (c.state == Connection::State::Waiting) ReadHead(c);
                else if (c.state == Connection::State::Lingering) Linger(c);
            }
        }
        if (Clock::now() >= nextSweep) {
            CloseExpired();
            nextSweep = Clock::now() + kSweepEvery;
        }
    }
}

void GatedServer::Accept() {
    for (int i = 0; i < kAcceptsPerWake; ++i) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = accept4(parts_->listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Admit(fd, peer);
        } else if (errno == EMFILE || errno == ENFILE) {
            // Out of descriptors: one waiting connection makes room, or the
            // client waits in the backlog for a moment.
            if (!EvictAnyone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;
        } else if (errno != EINTR && errno != ECONNABORTED) {
            return;   // EAGAIN: none left
        }
    }
}

// Counts the connection against its user and all; past a limit the oldest
// waiting connection of that user (or of the user with the most) is
// closed, or else this one. Connections that carried the token are not
// counted against their user, and are closed for room only when no other is
// left: the page keeps its connections however many its user opens besides.
void GatedServer::Admit(int fd, const sockaddr_in& peer) {
    Parts& p = *parts_;
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->peer = peer;
    socklen_t length = sizeof c->local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&c->local), &length);
    c->user = LoopbackPeerUser(peer, p.address).value_or(kUnknownUser);
    const size_t waiting = static_cast<size_t>(std::count_if(p.connections.begin(), p.connections.end(), [&](const auto& e) {
        return e.second->user == c->user && e.second->state != Connection::State::Out && !e.second->trusted;
    }));
    if ((waiting >= limits_.waitingPerUser && !Evict(c->user)) || (p.connections.size() >= limits_.connections && !EvictAnyone())) {
        close(fd);
        return;
    }
    // Small replies on kept-alive connections must not wait for the client's
    // delayed acknowledgement (Nagle): that costs tens of milliseconds each.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    c->since = Clock::now();
    c->deadline = c->since + limits_.headTime;
    Connection& added = *c;
    p.connections.emplace(fd, std::move(c));
    Watch(added);
}

void GatedServer::Watch(Connection& c) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = c.fd;
    if (epoll_ctl(parts_->epollFd, EPOLL_CTL_ADD, c.fd, &event) != 0) Close(c);
}

void GatedServer::ReadHead(Connection& c) {
    const size_t before = c.pending.size();
    c.pending.resize(before + kReadChunk);
    const ssize_t n = recv(c.fd, c.pending.data() + before, kReadChunk, 0);
    c.pending.resize(before + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return Close(c);
    const size_t end = c.pending.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
    if (end != std::string::npos && end + 4 <= limits_.headBytes) {
        c.headEnd = end + 4;
        epoll_ctl(parts_->epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
        Dispatch(c);
    } else if (c.pending.size() >= limits_.headBytes) {
        Close(c);   // a head this large is no browser's
    }
}

void GatedServer::Linger(Connection& c) {
    char dropped[kReadChunk];
    const ssize_t n = recv(c.fd, dropped, sizeof dropped, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) Close(c);
}

// A complete head: to the workers, ahead of the others when it carries the token.
void GatedServer::Dispatch(Connection& c) {
    c.state = Connection::State::Out;
    c.priority = carriesToken_ && carriesToken_(std::string_view(c.pending).substr(0, c.headEnd));
    c.trusted = c.trusted || c.priority;
    {
        std::lock_guard lock(parts_->mutex);
        (c.priority ? parts_->withToken : parts_->withoutToken).push_back(&c);
    }
    parts_->work.notify_one();
}

// Connections the workers are done with.
void GatedServer::TakeBack() {
    std::vector<Connection*> back;
    {
        std::lock_guard lock(parts_->mutex);
        back.swap(parts_->returned);
    }
    const auto now = Clock::now();
    for (Connection* c : back) {
        c->since = now;
        if (c->after == After::Close) {
            Close(*c);
        } else if (c->after == After::Linger) {
            shutdown(c->fd, SHUT_WR);
            c->state = Connection::State::Lingering;
            c->deadline = now + limits_.lingerTime;
            Watch(*c);
        } else {
            c->state = Connection::State::Waiting;
            c->deadline = now + limits_.headTime;
            const size_t end = c->pending.find("\r\n\r\n");
            if (end != std::string::npos && end + 4 <= limits_.headBytes) {
                c->headEnd = end + 4;
                Dispatch(*c);   // the next request came along with the last
            } else {
                Watch(*c);
            }
        }
    }
}

void GatedServer::CloseExpired() {
    const auto now = Clock::now();
    std::vector<Connection*> expired;
    for (auto& [fd, c] : parts_->connections)
        if (c->state != Connection::State::Out && now >= c->deadline) expired.push_back(c.get());
    for (Connection* c : expired) Close(*c);
}

void GatedServer::Close(Connection& c) {
    const int fd = c.fd;
    epoll_ctl(parts_->epollFd, EPOLL_CTL_DEL, fd, nullptr);
    parts_->connections.erase(fd);   // c goes with it
    close(fd);
}

// Closes the oldest connection that waits for a head or lingers among
// those that pass among.
bool GatedServer::CloseOldest(const std::function<bool(const Connection&)>& among) {
    Connection* oldest = nullptr;
    for (auto& [fd, c] : parts_->connections)
        if (c->state != Connection::State::Out && among(*c) && (oldest == nullptr || c->since < oldest->since))
            oldest = c.get();
    if (oldest == nullptr) return false;
    Close(*oldest);
    return true;
}

bool GatedServer::Evict(uid_t user) {
    return CloseOldest([user](const Connection& c) { return c.user == user && !c.trusted; });
}

// Makes room among all connections: the user with the most waiting gives
// one, or else the oldest that carried the token.
bool GatedServer::EvictAnyone() {
    std::map<uid_t, size_t> waiting;
    for (auto& [fd, c] : parts_->connections)
        if (c->state != Connection::State::Out && !c->trusted) ++waiting[c->user];
    if (!waiting.empty()) {
        const auto most = std::max_element(waiting.begin(), waiting.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        return Evict(most->first);
    }
    return CloseOldest([](const Connection&) { return true; });
}

// ---- Workers ---------------------------------------------------------------

void GatedServer::WorkerLoop() {
    Parts& p = *parts_;
    std::unique_lock lock(p.mutex);
    for (;;) {
        p.work.wait(lock, [&] {
            return p.stopping || !p.withToken.empty() ||
                   (!p.withoutToken.empty() && p.runningWithoutToken < limits_.workersWithoutToken);
        });
        if (p.stopping) return;
        std::deque<Connection*>& queue = p.withToken.empty() ? p.withoutToken : p.withToken;
        const bool limited = &queue == &p.withoutToken;
        Connection* c = queue.front();
        queue.pop_front();
        if (limited) ++p.runningWithoutToken;
        lock.unlock();
        ServeOne(*c);
        lock.lock();
        if (limited) {
            --p.runningWithoutToken;
            p.work.notify_one();
        }
        p.returned.push_back(c);
        p.Wake();
    }
}

// Has the library read, route and answer the request whose head c holds,
// then decides whether the connection may carry another.
void GatedServer::ServeOne(Connection& c) {
    RequestStream stream(c, limits_.ioTime, limits_.body);
    current_ = &stream;
    bool clientCloses = false;
    const bool last = ++c.served >= limits_.requestsPerConnection || stopping_;
    const bool answered =
        process_request(stream, last, clientCloses, [&stream](httplib::Request& req) { stream.SetFraming(FramingOf(req)); });
    current_ = nullptr;
    c.pending = stream.Rest();
    c.headEnd = 0;
    if (!answered || stream.Broken()) c.after = After::Close;
    else if (stream.EndKnown() && !clientCloses && !last) c.after = After::KeepAlive;
    else c.after = After::Linger;
}

}  // namespace web
