// LoopbackHttpServer: plain POSIX sockets; a pipe written at shutdown wakes
// every thread out of its poll().
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr int kReadTimeoutMs = 5000;
constexpr size_t kMaxRequestBytes = 16 * 1024;

// A status outside this list still gets a full status line, for example "HTTP/1.1 418 Status".
const char* reasonFor(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

int bindLoopback(int* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes bind() pick a free port; getsockname() below reads which one, in network byte
    // order.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    m_listenFd = bindLoopback(&m_port);
    if (m_listenFd < 0 || ::listen(m_listenFd, 64) != 0 || ::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        // A throwing constructor runs no destructor, so the socket has to be closed here.
        if (m_listenFd >= 0) ::close(m_listenFd);
        throw std::runtime_error("LoopbackHttpServer: cannot listen on 127.0.0.1");
    }
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // One byte is enough for all threads: waitFor() never reads it, so the pipe stays readable.
    char byte = 1;
    (void)!::write(m_stopPipe[1], &byte, 1);
    m_acceptor.join();
    // The acceptor has ended, so the list of connection threads no longer grows.
    for (auto& t : m_connections) t.join();
    ::close(m_listenFd);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
}

void LoopbackHttpServer::serve(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_replies[path] = std::move(reply);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

int LoopbackHttpServer::requestCount(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_counts.find(path);
    return it == m_counts.end() ? 0 : it->second;
}

int LoopbackHttpServer::refusedPort() {
    // Bound but never listening: connections to it are refused while it stays bound,
    // and the port is not handed out again while this process keeps it.
    static int port = 0;
    // Initialised once, on the first call, and left open; the same call fills port. If binding
    // fails, port 1 is returned instead.
    static int fd = bindLoopback(&port);
    return fd >= 0 ? port : 1;
}

// Slot 0 is the stop pipe and slot 1 the socket, which is left out when fd is negative. Stopping
// wins even when the socket is ready too. False also means a timeout on a socket, while a plain
// sleep that runs its full time gives true. A negative ms waits without limit.
bool LoopbackHttpServer::waitFor(int fd, short events, int ms) const {
    pollfd fds[2] = {{m_stopPipe[0], POLLIN, 0}, {fd, events, 0}};
    int n = fd >= 0 ? 2 : 1;
    int r;
    do {
        r = ::poll(fds, n, ms);
    } while (r < 0 && errno == EINTR);
    if (fds[0].revents) return false;
    return fd < 0 || r > 0;
}

void LoopbackHttpServer::acceptLoop() {
    for (;;) {
        if (!waitFor(m_listenFd, POLLIN, -1)) return;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(m_lock);
        // The thread owns fd, captured by value, and closes it after handle(), which may therefore
        // return early at any point. Finished threads stay in the list until the destructor joins
        // them.
        m_connections.emplace_back([this, fd] {
            handle(fd);
            ::close(fd);
        });
    }
}

void LoopbackHttpServer::handle(int fd) {
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos) {
        // The limit is checked before a read, so a request may reach 16384 + 2048 bytes.
        if (request.size() > kMaxRequestBytes || !waitFor(fd, POLLIN, kReadTimeoutMs)) return;
        char buf[2048];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        request.append(buf, static_cast<size_t>(n));
    }
    // "GET /path?query HTTP/1.1"
    size_t start = request.find(' ');
    size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    if (end == std::string::npos) return;
    // "GET /a?x=1 HTTP/1.1" has its spaces at 3 and 10, giving "/a?x=1", and the next line cuts
    // that to "/a".
    std::string path = request.substr(start + 1, end - start - 1);
    path = path.substr(0, path.find('?'));

    Reply reply{404, "not found"};
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Paths without a reply are counted too. The reply is copied so that the lock is free
        // during the delay, and a later serve() does not change this answer.
        ++m_counts[path];
        if (auto it = m_replies.find(path); it != m_replies.end()) reply = it->second;
    }
    if (reply.delayMs > 0 && !waitFor(-1, 0, reply.delayMs)) return;

    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonFor(reply.status) + "\r\n";
    if (reply.sendContentLength) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n" + reply.body;
    size_t sent = 0;
    while (sent < out.size()) {
        if (!waitFor(fd, POLLOUT, kReadTimeoutMs)) return;
        // send() may take only part of the data, hence the loop. Without MSG_NOSIGNAL, writing to
        // a closed connection could end the test process with SIGPIPE.
        ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the client went away (for instance after refusing a large body)
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
}

}  // namespace testsupport
