// Our own keyring component: the front end keeps the sign-in session here instead of in web
// storage. The work runs off the event loop, since the Secret Service may take its time (or ask
// the user to unlock a collection).
#include <mutex>

#include "lib/app_config.h"
#include "lib/task_runtime.h"
#include "shell/keyring/keyring_store.h"
#include "shell/plugins/plugin_call.h"

namespace qs {

namespace {

constexpr std::size_t kMaxKeyBytes = 256;
constexpr std::size_t kMaxValueBytes = 256 * 1024;

class KeyringPlugin final : public PluginHandler {
public:
    explicit KeyringPlugin(PluginWorld& world) : m_state(std::make_shared<State>(world.settings.keyring_files_only)) {}

    bool handle(PluginCall& call) override {
        std::string_view c = call.command;
        if (c != "get" && c != "set" && c != "delete") return false;
        auto state = m_state;
        auto shared = std::make_shared<PluginCall>(std::move(call));
        spawn_task([state, shared] { shared->answer(state->run(*shared)); });
        return true;
    }

private:
    struct State {
        explicit State(bool files_only) : files_only(files_only) {}

        Result<Json> run(const PluginCall& call) {
            PluginArgs args(call.command, call.request.args);
            QS_TRY(key, args.text("key"));
            QS_TRY(given_service, args.opt_text("service"));
            std::string service = given_service.value_or(app_identifier());
            for (const std::string* text : {&key, &service})
                if (text->empty() || text->size() > kMaxKeyBytes || text->find('\0') != std::string::npos)
                    return fail("A keyring key and service must be 1 to " + std::to_string(kMaxKeyBytes) +
                                " bytes long, without NUL characters.");
            std::lock_guard lock(mutex);
            QS_TRY(store, open_store(call.request.app));
            if (call.command == "get") {
                QS_TRY(value, store->get(service, key));
                return value ? Json(*value) : Json(nullptr);
            }
            if (call.command == "set") {
                QS_TRY(value, args.text("value"));
                if (value.size() > kMaxValueBytes)
                    return fail("A keyring value may hold at most " + std::to_string(kMaxValueBytes) + " bytes.");
                if (value.find('\0') != std::string::npos) return fail("A keyring value cannot hold a NUL character.");
                QS_CHECK(store->set(service, key, value));
                return Json(nullptr);
            }
            QS_CHECK(store->remove(service, key));
            return Json(nullptr);
        }

        // Chosen once per run, at the first call, so that values never split between stores.
        Result<KeyringStore*> open_store(const AppHandle& app) {
            if (store) return store.get();
            if (!files_only) store = make_secret_service_keyring();
            if (!store) {
                QS_TRY(data_dir, app.app_data_dir());
                store = make_file_keyring(data_dir / "keyring");
            }
            return store.get();
        }

        bool files_only;
        std::mutex mutex;
        std::unique_ptr<KeyringStore> store;
    };

    std::shared_ptr<State> m_state;
};

}  // namespace

std::unique_ptr<PluginHandler> make_keyring_plugin(PluginWorld& world) {
    return std::make_unique<KeyringPlugin>(world);
}

}  // namespace qs
