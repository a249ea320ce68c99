#pragma once
// A tiny scripted HTTP server for the updater tests: it listens on
// 127.0.0.1 at an ephemeral port, answers each incoming connection with the
// next scripted reply and records the request heads. Bounded: every wait
// has a cap (10 seconds unless given), and the destructor stops and joins
// the thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vorlane::test {

struct ScriptedReply {
  std::string head;  ///< status line and headers, ending with an empty line
  std::string body;  ///< sent right after the head
  /// Keep the connection open after sending (until the client gives up)
  /// instead of closing it.
  bool stall = false;
  /// After the body: this many more bytes, one every `trickle_ms`, until
  /// they are all sent or the client leaves.
  std::size_t trickle = 0;
  int trickle_ms = 0;
};

/// A complete reply with Content-Length and "Connection: close".
ScriptedReply http_reply(int status, std::string_view body);

/// Headers promising `promised` bytes, then only `body`; the connection is
/// then closed (a cut body) or held open (a stall).
ScriptedReply http_short_reply(std::size_t promised, std::string_view body, bool stall);

class LocalHttpServer {
 public:
  /// `wait_ms` caps each wait: for the first request, for the next one, for
  /// a request's head and for a stalled client to give up. When it runs out
  /// the server stops answering.
  explicit LocalHttpServer(std::vector<ScriptedReply> replies, int wait_ms = 10'000);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  /// "http://127.0.0.1:{port}" + path.
  std::string url(std::string_view path) const;
  /// The request heads received so far, in order.
  std::vector<std::string> requests() const;
  /// Waits until `n` requests came (at most the server's wait); whether they did.
  bool wait_for_requests(std::size_t n) const;
  /// Waits until the server is done with every connection it answered so far
  /// (at most the server's wait); whether it is.
  bool wait_until_idle() const;
  /// Trickled bytes sent so far, over all replies.
  std::size_t trickled() const;

 private:
  void serve();

  std::vector<ScriptedReply> replies_;
  int wait_ms_ = 0;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> requests_;
  std::size_t answered_ = 0;  ///< connections closed
  std::size_t trickled_ = 0;
  std::thread thread_;
};

/// Headers promising `promised` bytes, which then come one every `every_ms`
/// until they are all sent or the client leaves (a slow download).
ScriptedReply http_trickle_reply(std::size_t promised, int every_ms);

/// A loopback port on which nothing listens (bound once, then released).
std::uint16_t unused_local_port();

}  // namespace vorlane::test
