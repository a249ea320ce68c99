/*
 * A loopback HTTP server for tests that answers each connection it accepts, in turn, with the next
 * scripted reply, on a thread of its own. The constructor binds a kernel-chosen loopback port,
 * listens and starts serve(); the destructor writes to a stop pipe that every wait in serve() also
 * polls, then joins. serve() records each request head under the mutex and notifies waiters, sends
 * the head and body, may then trickle bytes or stall, and counts the connection answered. Tests
 * read the recorded heads and counts, or wait up to wait_ms for them to reach a value.
 */
#include "local_http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace vorlane::test {

namespace {

// Waits until `fd` is readable or the stop pipe fires; false on stop,
// timeout or error.
bool wait_readable(int fd, int stop_fd, int wait_ms) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  const int rc = ::poll(fds, 2, wait_ms);
  // A readable stop pipe makes this false even when fd is ready, so a stop always wins; POLLHUP
  // counts as ready so a closed peer reaches recv, which returns 0.
  return rc > 0 && (fds[1].revents & POLLIN) == 0 && (fds[0].revents & (POLLIN | POLLHUP)) != 0;
}

void send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    // A failed or zero send drops the rest of the data silently; MSG_NOSIGNAL turns a closed peer
    // into an error instead of SIGPIPE.
    if (n <= 0) {
      return;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

int listen_socket(std::uint16_t* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    throw std::runtime_error("socket");
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname then reads back into addr.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

ScriptedReply http_reply(int status, std::string_view body) {
  // Example: http_reply(404, "no") gives the head "HTTP/1.1 404 Not Found\r\nContent-Length:
  // 2\r\nConnection: close\r\n\r\n" and the body "no".
  return {"HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n",
          std::string(body), false};
}

ScriptedReply http_short_reply(std::size_t promised, std::string_view body, bool stall) {
  // promised may exceed body.size(), so the client is told to expect more bytes than it gets.
  return {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(promised) +
              "\r\nConnection: close\r\n\r\n",
          std::string(body), stall};
}

ScriptedReply http_trickle_reply(std::size_t promised, int every_ms) {
  ScriptedReply r = http_short_reply(promised, "", false);
  // The body is empty and each promised byte is sent later as one "x", so promised 3 ends as
  // "xxx".
  r.trickle = promised;
  r.trickle_ms = every_ms;
  return r;
}

LocalHttpServer::LocalHttpServer(std::vector<ScriptedReply> replies, int wait_ms)
    : replies_(std::move(replies)), wait_ms_(wait_ms) {
  listen_fd_ = listen_socket(&port_);
  if (::listen(listen_fd_, 8) != 0 || ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error("listen");
  }
  // The thread starts last, once the socket and pipe exist, since serve reads both.
  thread_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer() {
  const char stop = 1;
  // This byte wakes whichever poll serve is in, so join does not wait out a timeout.
  [[maybe_unused]] const ssize_t n = ::write(stop_pipe_[1], &stop, 1);
  thread_.join();
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::string LocalHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> LocalHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool LocalHttpServer::wait_for_requests(std::size_t n) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(wait_ms_),
                           [&] { return requests_.size() >= n; });
}

bool LocalHttpServer::wait_until_idle() const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(wait_ms_),
                           [&] { return answered_ == requests_.size(); });
}

std::size_t LocalHttpServer::trickled() const {
  std::lock_guard lock(mutex_);
  return trickled_;
}

void LocalHttpServer::serve() {
  for (const ScriptedReply& reply : replies_) {
    // Each reply serves exactly one connection; once the replies run out the thread ends and no
    // later connection is accepted.
    if (!wait_readable(listen_fd_, stop_pipe_[0], wait_ms_)) {
      return;
    }
    const int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) {
      return;
    }
    std::string head;
    char buf[4096];
    // Reads until the blank line that ends the head, or past 64 KiB; a timeout or close still
    // records whatever arrived, which can include part of a body.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      if (!wait_readable(conn, stop_pipe_[0], wait_ms_)) {
        break;
      }
      const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
      if (n <= 0) {
        break;
      }
      head.append(buf, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(head);
    }
    changed_.notify_all();
    send_all(conn, reply.head);
    send_all(conn, reply.body);
    for (std::size_t i = 0; i < reply.trickle; ++i) {
      // The pause is a wait for the client to leave (or the stop).
      pollfd fds[2] = {{conn, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      // A return of 0 means the pause passed with no client data, hangup or stop; any event, or a
      // failed send, ends the trickle early.
      if (::poll(fds, 2, reply.trickle_ms) != 0 || ::send(conn, "x", 1, MSG_NOSIGNAL) != 1) {
        break;
      }
      std::lock_guard lock(mutex_);
      ++trickled_;
    }
    if (reply.stall) {
      // Hold the connection until the client gives up and closes it.
      while (wait_readable(conn, stop_pipe_[0], wait_ms_) && ::recv(conn, buf, sizeof buf, 0) > 0) {
      }
    }
    ::close(conn);
    {
      std::lock_guard lock(mutex_);
      ++answered_;
    }
    changed_.notify_all();
  }
}

std::uint16_t unused_local_port() {
  std::uint16_t port = 0;
  ::close(listen_socket(&port));
  return port;
}

}  // namespace vorlane::test
