// A loopback relay that stands for a distant link: every segment it reads
// from one side reaches the other side a set time later, in order, each way.
// TCP's own handshake and acknowledgements are not delayed (the kernel
// answers them on both sides at once), so a new connection costs one round
// trip less than on a real link: figures with new connections are a lower
// bound.
#ifndef KOLVARIN_BENCH_DELAY_RELAY_H_
#define KOLVARIN_BENCH_DELAY_RELAY_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace kolvarin_bench {

class DelayRelay {
 public:
  using Clock = std::chrono::steady_clock;

  // Listens on 127.0.0.1 and relays each connection to 127.0.0.1:target_port
  // with `delay` on every segment, each way.
  DelayRelay(int target_port, std::chrono::milliseconds delay)
      : target_port_(target_port), delay_(delay) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listen_fd_, 64) != 0) {
      throw std::runtime_error("the relay cannot listen on loopback");
    }
    socklen_t length = sizeof address;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }

  ~DelayRelay() {
    stopping_ = true;
    acceptor_.join();
    close(listen_fd_);
    for (auto& link : links_) link->Stop();
    links_.clear();
  }
  DelayRelay(const DelayRelay&) = delete;
  DelayRelay& operator=(const DelayRelay&) = delete;

  int port() const { return port_; }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
  }

  static void NoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }

  // One direction of a connection: a reader that stamps each segment with
  // the time it is due, and a writer that sends it then.
  class Direction {
   public:
    Direction(int from, int to, std::chrono::milliseconds delay)
        : from_(from), to_(to), delay_(delay) {
      reader_ = std::thread([this] { Read(); });
      writer_ = std::thread([this] { Write(); });
    }
    void Join() {
      reader_.join();
      writer_.join();
    }
    bool done() const { return done_; }

   private:
    struct Segment {
      Clock::time_point due;
      std::string bytes;  // empty: the end of the stream
    };

    void Read() {
      char buffer[65536];
      for (;;) {
        ssize_t n = recv(from_, buffer, sizeof buffer, 0);
        Segment segment{Clock::now() + delay_,
                        n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string()};
        {
          std::lock_guard<std::mutex> lock(mutex_);
          queue_.push_back(std::move(segment));
        }
        ready_.notify_one();
        if (n <= 0) return;
      }
    }

    void Write() {
      for (;;) {
        Segment segment;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          ready_.wait(lock, [this] { return !queue_.empty(); });
          segment = std::move(queue_.front());
          queue_.pop_front();
        }
        std::this_thread::sleep_until(segment.due);
        if (segment.bytes.empty()) {
          shutdown(to_, SHUT_WR);
          done_ = true;
          return;
        }
        std::size_t sent = 0;
        while (sent < segment.bytes.size()) {
          ssize_t n =
              send(to_, segment.bytes.data() + sent, segment.bytes.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<std::size_t>(n);
        }
      }
    }

    int from_;
    int to_;
    std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Segment> queue_;
    std::atomic<bool> done_{false};
    std::thread reader_;
    std::thread writer_;
  };

  // A relayed connection: the client's socket, the target's, both ways.
  class Link {
   public:
    Link(int client, int target, std::chrono::milliseconds delay)
        : client_(client),
          target_(target),
          up_(client, target, delay),
          down_(target, client, delay) {}
    bool done() const { return up_.done() && down_.done(); }
    void Stop() {
      shutdown(client_, SHUT_RDWR);
      shutdown(target_, SHUT_RDWR);
      up_.Join();
      down_.Join();
      close(client_);
      close(target_);
    }

   private:
    int client_;
    int target_;
    Direction up_;
    Direction down_;
  };

  void Accept() {
    while (!stopping_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        int client = accept(listen_fd_, nullptr, nullptr);
        if (client >= 0) {
          int target = socket(AF_INET, SOCK_STREAM, 0);
          sockaddr_in address = Loopback(target_port_);
          if (connect(target, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(target);
            close(client);
          } else {
            NoDelay(client);
            NoDelay(target);
            links_.push_back(std::make_unique<Link>(client, target, delay_));
          }
        }
      }
      // Connections closed both ways are done with.
      for (auto it = links_.begin(); it != links_.end();) {
        if ((*it)->done()) {
          (*it)->Stop();
          it = links_.erase(it);
        } else {
          ++it;
        }
      }
    }
  }

  int target_port_;
  std::chrono::milliseconds delay_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::list<std::unique_ptr<Link>> links_;  // the acceptor's, until it ends
  std::thread acceptor_;
};

}  // namespace kolvarin_bench

#endif  // KOLVARIN_BENCH_DELAY_RELAY_H_
