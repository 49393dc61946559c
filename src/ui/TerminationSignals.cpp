/*
 * Brings SIGINT and SIGTERM into Qt's event loop: the handler sets a flag and sends the signal's
 * number through a socket pair, and a notifier reads it and emits terminationRequested. The pair
 * and the flag belong to the process, so destroying one object ends delivery for all. After an
 * early Install, a signal waits in the pair until an object reads it.
 */
#include "ui/TerminationSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace kestal {

namespace {

int signalPipe[2] = {-1, -1};
std::atomic<bool> pending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnTerminationSignal(int signalNumber) {
    // Set before the write: the other way round, a reader on another thread could clear the flag
    // first and leave it standing.
    pending.store(true);
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void TerminationSignals::Install() {
    if (signalPipe[0] >= 0) return;
    // Non-blocking, so that a full pair cannot hang the handler and the read loop ends once it is
    // empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool TerminationSignals::Pending() {
    return pending.load();
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    Install();
    if (signalPipe[0] < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1) {
            pending.store(false);
            Q_EMIT terminationRequested(byte);
        }
    });
}

TerminationSignals::~TerminationSignals() {
    if (signalPipe[0] < 0) return;
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    // The notifier goes before the descriptor it watches is closed.
    notifier_.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    // Back to -1, so that a later Install sets everything up again.
    signalPipe[0] = signalPipe[1] = -1;
    pending.store(false);
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_TerminationSignals.cpp"
