#pragma once
// The program's start: the order of its steps and the texts it ends with. The host that runs the
// program hands itself over, so that start-up knows no toolkit and no part of the shell.
#include "lib/app_builder.h"
#include "support/result.h"

namespace qs {

// The steps only the host can take, called by run_app in the order declared here.
class StartupHost {
public:
    virtual ~StartupHost() = default;
    // Before anything else: settings the toolkit reads once, when it starts.
    virtual void prepare_platform() = 0;
    // On a thread of its own with a large stack; may throw, which ends start-up.
    virtual void build_context() = 0;
    // With the builder that holds the shell's plugins and the set-up hook, and the context built.
    virtual Status build(const AppBuilder& builder) = 0;
    virtual Status open_windows() = 0;
    // The event loop, until the last window has been destroyed.
    virtual void run() = 0;
};

// Never returns: the process exits with 0 after the last window is destroyed and with 101
// when start-up fails.
[[noreturn]] void run_app(StartupHost& host);

}  // namespace qs
