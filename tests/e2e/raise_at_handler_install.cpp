// Preloaded into a program under test (LD_PRELOAD): the moment a handler of its own is installed
// for the signal named in RAISE_AT_HANDLER_INSTALL ("INT" or "TERM"), that signal is raised, as if a
// user's Ctrl-C or kill had arrived just then. SDL installs such handlers while it starts up.
#include <dlfcn.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

using SigactionCall = int (*)(int, const struct sigaction *, struct sigaction *);
using SignalCall = void (*(*)(int, void (*)(int)))(int);

int signal_to_raise()
{
    const char *name = std::getenv("RAISE_AT_HANDLER_INSTALL");
    if (name == nullptr) {
        return 0;
    }
    if (std::strcmp(name, "INT") == 0) {
        return SIGINT;
    }
    return std::strcmp(name, "TERM") == 0 ? SIGTERM : 0;
}

bool own_handler(void (*handler)(int))
{
    return handler != SIG_DFL && handler != SIG_IGN && handler != SIG_ERR;
}

} // namespace

extern "C" int sigaction(int signal_number, const struct sigaction *action, struct sigaction *previous)
{
    static const auto next = reinterpret_cast<SigactionCall>(dlsym(RTLD_NEXT, "sigaction"));
    const int result = next(signal_number, action, previous);
    if (result == 0 && action != nullptr && signal_number == signal_to_raise() &&
        ((action->sa_flags & SA_SIGINFO) != 0 || own_handler(action->sa_handler))) {
        raise(signal_number);
    }
    return result;
}

extern "C" void (*signal(int signal_number, void (*handler)(int)))(int)
{
    static const auto next = reinterpret_cast<SignalCall>(dlsym(RTLD_NEXT, "signal"));
    void (*const result)(int) = next(signal_number, handler);
    if (result != SIG_ERR && signal_number == signal_to_raise() && own_handler(handler)) {
        raise(signal_number);
    }
    return result;
}
