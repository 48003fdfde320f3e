// The local user on the other end of a connection over the loopback: what
// the server counts connections by, since every local client comes from
// the same address.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <optional>

namespace web {

// The user that owns the client's end of the TCP connection from client to
// server, as the kernel's socket table says (sock_diag); nothing when it
// does not (the client has gone already, or the lookup is not allowed).
std::optional<uid_t> LoopbackPeerUser(const sockaddr_in& client, const sockaddr_in& server);

}  // namespace web
