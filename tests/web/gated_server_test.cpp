// The browser server's connection gate, with handlers of the test's own and
// raw connections over 127.0.0.1: requests that carry the token are served
// while others hold all the workers they may take; a request head must come
// within its time and size; waiting connections are held per user; a body
// is cut at its limit and the reply still reaches the client; kept-alive
// and pipelined requests are answered in order.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hostapp/web/gated_server.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using web::GatedServer;
using web::GateLimits;

namespace {

// A server on a free port of 127.0.0.1, run on a thread of its own; a head
// carries "the token" when it has the line "X-Token: yes".
class Served {
public:
    explicit Served(GateLimits limits)
        : server([](std::string_view head) { return head.find("\r\nX-Token: yes\r\n") != std::string_view::npos; }, limits) {
        server.Get("/quick", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    }
    ~Served() {
        server.Stop();
        if (thread_.joinable()) thread_.join();
    }
    // Serves from a thread of its own; returns once a request was answered.
    void Start() {
        port = server.Bind(0);
        ASSERT_GT(port, 0);
        thread_ = std::thread([this] { server.Run(); });
        Ready();
    }

    GatedServer server;
    int port = -1;

private:
    void Ready();
    std::thread thread_;
};

// A raw connection to the server.
class Connection {
public:
    explicit Connection(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Connection() { close(fd_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Connected() const { return connected_; }
    bool Send(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    // The next whole reply (its head and a body of its Content-Length), or
    // "" when none came within timeout.
    std::string Reply(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const size_t head = read_.find("\r\n\r\n");
            if (head != std::string::npos) {
                const size_t at = read_.find("Content-Length: ");
                const size_t length = at != std::string::npos && at < head ? std::stoul(read_.substr(at + 16)) : 0;
                if (read_.size() >= head + 4 + length) {
                    std::string reply = read_.substr(0, head + 4 + length);
                    read_.erase(0, reply.size());
                    return reply;
                }
            }
            if (!ReadSome(deadline)) return {};
        }
    }
    // Whether the server closed the connection within timeout (what it
    // sent before is kept for Reply).
    bool ClosedWithin(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (ReadSome(deadline)) {
        }
        return closed_;
    }

private:
    bool ReadSome(Clock::time_point deadline) {
        if (closed_) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        if (left < 0 || poll(&p, 1, static_cast<int>(left)) != 1) return false;
        char buffer[65536];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        read_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int fd_;
    bool connected_ = false;
    bool closed_ = false;
    std::string read_;
};

std::string Get(const std::string& path, bool token = false) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (token ? "X-Token: yes\r\n" : "") + "\r\n";
}

int Status(const std::string& reply) { return reply.size() > 12 ? std::stoi(reply.substr(9, 3)) : 0; }

void Served::Ready() {
    Connection c(port);
    ASSERT_TRUE(c.Send(Get("/quick", true)));
    ASSERT_EQ(Status(c.Reply(30s)), 200) << "the server did not start";
}

// Handlers that hold their worker until released, counting how many do at once.
struct Holds {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int running = 0;
    int most = 0;

    void Hold() {
        std::unique_lock lock(mutex);
        most = std::max(most, ++running);
        changed.notify_all();
        changed.wait_for(lock, 10s, [&] { return released; });
        --running;
    }
    int Running() {
        std::lock_guard lock(mutex);
        return running;
    }
    int Most() {
        std::lock_guard lock(mutex);
        return most;
    }
    bool WaitRunning(int n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return running == n; });
    }
    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

}  // namespace

TEST(GatedServer, RequestsWithTheTokenAreServedWhileOthersHoldAllTheyMayTake) {
    GateLimits limits;
    limits.workers = 6;
    limits.workersWithoutToken = 2;
    Served s(limits);
    Holds holds;
    s.server.Get("/hold", [&](const httplib::Request&, httplib::Response& res) {
        holds.Hold();
        res.set_content("held", "text/plain");
    });
    s.Start();

    std::vector<std::unique_ptr<Connection>> holding;
    for (int i = 0; i < 5; ++i) {
        holding.push_back(std::make_unique<Connection>(s.port));
        ASSERT_TRUE(holding.back()->Send(Get("/hold")));
    }
    ASSERT_TRUE(holds.WaitRunning(2));
    // A request with the token is answered at once; one without waits its turn.
    Connection withToken(s.port), without(s.port);
    const auto asked = Clock::now();
    ASSERT_TRUE(withToken.Send(Get("/quick", true)));
    ASSERT_TRUE(without.Send(Get("/quick")));
    EXPECT_EQ(Status(withToken.Reply(2s)), 200);
    EXPECT_LT(Clock::now() - asked, 1s);
    EXPECT_EQ(without.Reply(300ms), "") << "answered before the requests ahead of it in its lane";
    EXPECT_EQ(holds.Running(), 2);

    holds.Release();
    for (auto& c : holding) EXPECT_EQ(Status(c->Reply(5s)), 200);
    EXPECT_EQ(Status(without.Reply(5s)), 200);
    EXPECT_EQ(holds.Most(), 2) << "requests without the token took more workers than they may";
}

TEST(GatedServer, AHeadMustComeWithinItsTimeAndSize) {
    GateLimits limits;
    limits.headTime = 1s;
    limits.headBytes = 2048;
    Served s(limits);
    s.Start();

    Connection idle(s.port), trickling(s.port), late(s.port), large(s.port);
    const auto opened = Clock::now();
    ASSERT_TRUE(trickling.Send("GET /quick HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    ASSERT_TRUE(large.Send("GET /quick HTTP/1.1\r\nX-Large: " + std::string(4096, 'x') + "\r\n\r\n"));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(late.Send(Get("/quick")));
    EXPECT_EQ(Status(late.Reply(5s)), 200) << "a head within its time";
    // A line every 100 ms, for longer than the head's time.
    while (Clock::now() - opened < 2s) {
        std::this_thread::sleep_for(100ms);
        trickling.Send("X-Slow: 1\r\n");
    }
    EXPECT_TRUE(trickling.ClosedWithin(3s));
    EXPECT_TRUE(idle.ClosedWithin(3s));
    EXPECT_TRUE(large.ClosedWithin(3s));
    EXPECT_LT(Clock::now() - opened, 5s);
    EXPECT_EQ(trickling.Reply(0ms), "");
    EXPECT_EQ(large.Reply(0ms), "") << "a head past its size is not read";
    // A kept-alive connection has the same time for its next head.
    EXPECT_TRUE(late.ClosedWithin(3s));
}

TEST(GatedServer, WaitingConnectionsAreHeldPerUserButNotThoseThatCarriedTheToken) {
    GateLimits limits;
    limits.waitingPerUser = 4;
    Served s(limits);
    s.Start();

    Connection page(s.port);
    ASSERT_TRUE(page.Send(Get("/quick", true)));
    ASSERT_EQ(Status(page.Reply(2s)), 200);
    std::vector<std::unique_ptr<Connection>> idle;
    for (int i = 0; i < 10; ++i) idle.push_back(std::make_unique<Connection>(s.port));
    std::this_thread::sleep_for(300ms);
    int open = 0;
    for (size_t i = 0; i < idle.size(); ++i) {
        const bool closed = idle[i]->ClosedWithin(0ms);
        if (!closed) ++open;
        if (i >= idle.size() - 4) {
            EXPECT_FALSE(closed) << "the newest are kept, " << i;
        }
    }
    EXPECT_EQ(open, 4);
    // The connection that carried the token still serves.
    ASSERT_TRUE(page.Send(Get("/quick", true)));
    EXPECT_EQ(Status(page.Reply(2s)), 200);
}

TEST(GatedServer, ABodyIsCutAtItsLimitAndTheReplyStillReachesTheClient) {
    Served s(GateLimits{});
    s.server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        GatedServer::LimitBody(1000);
        if (web::FramingOf(req).length > 1000) {
            res.status = 413;
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (GatedServer::BodyOverLimit()) res.status = 413;
    });
    s.server.Post("/size", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::to_string(req.body.size()), "text/plain");
    });
    s.Start();
    auto post = [](size_t size, bool chunked) {
        std::string request = "POST /size HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!chunked) return request + "Content-Length: " + std::to_string(size) + "\r\n\r\n" + std::string(size, 'x');
        char chunk[16];
        std::snprintf(chunk, sizeof chunk, "%zx\r\n", size);
        return request + "Transfer-Encoding: chunked\r\n\r\n" + chunk + std::string(size, 'x') + "\r\n0\r\n\r\n";
    };

    // Within the limit: read, and the connection carries the next request.
    Connection kept(s.port);
    ASSERT_TRUE(kept.Send(post(1000, false)));
    std::string reply = kept.Reply(2s);
    EXPECT_EQ(Status(reply), 200);
    EXPECT_EQ(reply.substr(reply.size() - 4), "1000");
    ASSERT_TRUE(kept.Send(post(10, false)));
    EXPECT_EQ(Status(kept.Reply(2s)), 200);

    // Past it, declared or in chunks: refused, the connection closed after
    // the reply, which the client reads though it sent the whole body.
    for (const bool chunked : {false, true}) {
        Connection refused(s.port);
        ASSERT_TRUE(refused.Send(post(1 << 20, chunked)));
        reply = refused.Reply(3s);
        EXPECT_EQ(Status(reply), 413) << chunked;
        EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
        EXPECT_TRUE(refused.ClosedWithin(4s)) << chunked;
    }
}

TEST(GatedServer, KeptAliveAndPipelinedRequestsAreAnsweredInOrder) {
    Served s(GateLimits{});
    s.server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_param_value("n"), "text/plain");
    });
    s.Start();
    Connection c(s.port);
    ASSERT_TRUE(c.Send(Get("/echo?n=1") + Get("/echo?n=2") + Get("/echo?n=3")));
    for (const char* n : {"1", "2", "3"}) {
        const std::string reply = c.Reply(2s);
        EXPECT_EQ(Status(reply), 200);
        EXPECT_EQ(reply.substr(reply.size() - 1), n);
    }
    EXPECT_FALSE(c.ClosedWithin(200ms));
}
