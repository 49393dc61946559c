// Where kestal-sim meets the console: a pty, or a Unix socket. A disconnect fault takes it down.
#pragma once

#include <string>

namespace kestal::sim {

class ConsolePort {
  public:
    virtual ~ConsolePort() = default;
    // Brings the link up; false with a reason when it cannot.
    virtual bool Open(std::string& error) = 0;
    // Takes the link down, as an unplugged cable does.
    virtual void Close() = 0;
    // The descriptor that carries the console's bytes, -1 while none is connected.
    virtual int DataFd() const = 0;
    // A descriptor that becomes readable when a console connects, -1 if there is none.
    virtual int ListenFd() const { return -1; }
    // Takes a waiting connection; true when a new console now holds the link.
    virtual bool Accept() { return false; }
    // The console went away (end of file or error on DataFd).
    virtual void Hangup() {}
};

// A fresh pty whose slave side is in raw mode; prints its path on standard output when it opens and
// keeps `linkPath` (if given) pointing at it.
class PtyPort : public ConsolePort {
  public:
    explicit PtyPort(std::string linkPath) : linkPath_(std::move(linkPath)) {}
    ~PtyPort() override { Close(); }
    bool Open(std::string& error) override;
    void Close() override;
    int DataFd() const override { return master_; }

  private:
    std::string linkPath_;
    int master_ = -1;
    int slave_ = -1;  // held open, so that the master never sees a hang-up between console sessions
};

// A listening Unix stream socket; the newest connection holds the link.
class SocketPort : public ConsolePort {
  public:
    explicit SocketPort(std::string path) : path_(std::move(path)) {}
    ~SocketPort() override { Close(); }
    bool Open(std::string& error) override;
    void Close() override;
    int DataFd() const override { return client_; }
    int ListenFd() const override { return listener_; }
    bool Accept() override;
    void Hangup() override;

  private:
    std::string path_;
    int listener_ = -1;
    int client_ = -1;
};

}  // namespace kestal::sim
