/*
 * Asks the kernel's sock_diag netlink interface for the TCP socket whose source is the client
 * address and whose destination is the server address, and returns the uid that owns it.
 * DiagSocket holds the netlink descriptor for the one lookup, ClientEndRequest builds the request,
 * and LoopbackPeerUser sends it, waits at most 100 ms and reads the first reply. Every failure on
 * the way gives nullopt.
 */
#include "hostapp/web/peer_user.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace web {
namespace {

// A netlink socket, closed when it goes.
class DiagSocket {
public:
    DiagSocket() : fd_(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    ~DiagSocket() {
        if (fd_ >= 0) close(fd_);
    }
    DiagSocket(const DiagSocket&) = delete;
    DiagSocket& operator=(const DiagSocket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

struct DiagRequest {
    nlmsghdr header;
    inet_diag_req_v2 body;
};

// The request for the one socket whose source is client and destination
// server: the client's own end.
DiagRequest ClientEndRequest(const sockaddr_in& client, const sockaddr_in& server) {
    DiagRequest request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.body.sdiag_family = AF_INET;
    request.body.sdiag_protocol = IPPROTO_TCP;
    // All state bits are set, so the socket matches in whatever TCP state it is in.
    request.body.idiag_states = ~0u;
    // Ports and addresses go in as sockaddr_in holds them, in network byte order; an IPv4 address
    // takes only the first word of each address array.
    request.body.id.idiag_sport = client.sin_port;
    request.body.id.idiag_dport = server.sin_port;
    request.body.id.idiag_src[0] = client.sin_addr.s_addr;
    request.body.id.idiag_dst[0] = server.sin_addr.s_addr;
    // No cookie is known, so the kernel matches on the address tuple alone.
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return request;
}

}  // namespace

std::optional<uid_t> LoopbackPeerUser(const sockaddr_in& client, const sockaddr_in& server) {
    DiagSocket diag;
    if (diag.fd() < 0) return std::nullopt;
    const DiagRequest request = ClientEndRequest(client, server);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(diag.fd(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof request))
        return std::nullopt;
    // The kernel answers at once; the wait only keeps a kernel that does not
    // from stopping the caller.
    pollfd ready{diag.fd(), POLLIN, 0};
    if (poll(&ready, 1, 100) != 1) return std::nullopt;
    // Aligned so that reading the buffer as an nlmsghdr is valid.
    alignas(nlmsghdr) char reply[1024];
    const ssize_t n = recv(diag.fd(), reply, sizeof reply, 0);
    const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
    // A reply that is not a socket description fails the type check, as does an NLMSG_ERROR answer
    // when no such socket exists; a short message fails the length check.
    if (n < 0 || !NLMSG_OK(header, static_cast<unsigned>(n)) || header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
        header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return std::nullopt;
    inet_diag_msg message;
    // The payload is copied out rather than read in place.
    std::memcpy(&message, NLMSG_DATA(header), sizeof message);
    return static_cast<uid_t>(message.idiag_uid);
}

}  // namespace web
