#include <optional>

#include "lib/run_app.h"
#include "shell/app_context.h"
#include "shell/assets/embedded_assets.h"
#include "shell/gtk/desktop_app.h"
#include "shell/gtk/platform_workarounds.h"

namespace qs {
namespace {

// The desktop window as the host of start-up: the context is built on start-up's own thread,
// the application only once it exists.
class GtkStartupHost final : public StartupHost {
public:
    void prepare_platform() override { apply_webview_platform_workarounds(); }
    void build_context() override { m_context.emplace(build_app_context(m_assets)); }
    Status build(const AppBuilder& builder) override {
        m_app.emplace(builder, *m_context);
        return m_app->build();
    }
    Status open_windows() override { return m_app->open_windows(); }
    void run() override { m_app->run(); }

private:
    const EmbeddedAssets& m_assets = embedded_assets();
    std::optional<AppContext> m_context;
    std::optional<GtkDesktopApp> m_app;
};

}  // namespace
}  // namespace qs

int main() {
    qs::GtkStartupHost host;
    qs::run_app(host);
}
