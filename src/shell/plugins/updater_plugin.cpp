// The self-update component: asks the update server whether a newer release exists, and puts a
// verified download of it in place of the installed program. Network work runs off the event
// loop; the page restarts the program itself once the install call has answered.
#include <map>
#include <mutex>

#include "lib/task_runtime.h"
#include "shell/calls/event_hub.h"
#include "shell/plugins/plugin_call.h"
#include "shell/updates/process_restart.h"
#include "shell/updates/update_install.h"
#include "shell/updates/update_manifest.h"
#include "support/https_fetch.h"

namespace qs {

namespace {

constexpr std::uint64_t kMaxManifestBytes = 1 << 20;
constexpr std::uint64_t kMaxArtefactBytes = std::uint64_t(512) << 20;
constexpr long kManifestSeconds = 60;
constexpr long kArtefactSeconds = 30 * 60;
constexpr std::string_view kChannelPrefix = "__CHANNEL__:";
// Each check keeps its offer; a page that checks again and again must not grow this for ever.
constexpr std::size_t kMaxPendingOffers = 16;

class UpdaterPlugin final : public PluginHandler {
public:
    explicit UpdaterPlugin(PluginWorld& world)
        : m_state(std::make_shared<State>(world.settings.updater, world.settings.version_text, world.events)) {}

    bool handle(PluginCall& call) override {
        if (call.command != "check" && call.command != "download_and_install") return false;
        auto state = m_state;
        auto shared = std::make_shared<PluginCall>(std::move(call));
        spawn_task([state, shared] {
            shared->answer(shared->command == "check" ? state->check() : state->download_and_install(*shared));
        });
        return true;
    }

private:
    struct State {
        State(UpdaterConfig config, std::string installed, EventHub& events)
            : config(std::move(config)), installed(std::move(installed)), events(events) {}

        HttpsFetchOptions fetch_options(std::uint64_t max_bytes, long seconds) const {
            HttpsFetchOptions options;
            options.ca_bundle = config.ca_bundle;
            options.max_bytes = max_bytes;
            options.total_timeout_seconds = seconds;
            return options;
        }

        Result<Json> check() {
            if (config.endpoints.empty()) return fail("No update server is configured.");
            auto current = parse_release_version(installed);
            if (!current) return fail("The installed version \"" + installed + "\" is not a semantic version.");
            QS_TRY(manifest, https_fetch(config.endpoints.front(), fetch_options(kMaxManifestBytes, kManifestSeconds),
                                         "the update manifest"));
            QS_TRY(offer, read_update_manifest(manifest, *current));
            if (!offer) return Json(nullptr);

            std::lock_guard lock(mutex);
            std::int64_t rid = next_rid++;
            Json record{{"rid", rid},
                        {"version", offer->version},
                        {"body", offer->notes ? Json(*offer->notes) : Json(nullptr)},
                        {"currentVersion", installed},
                        {"date", offer->pub_date ? Json(*offer->pub_date) : Json(nullptr)},
                        {"rawJson", offer->raw}};
            pending.emplace(rid, std::move(*offer));
            while (pending.size() > kMaxPendingOffers) pending.erase(pending.begin());
            return record;
        }

        Result<Json> download_and_install(const PluginCall& call) {
            PluginArgs args(call.command, call.request.args);
            QS_TRY(rid, args.opt_integer("rid"));
            if (!rid) return fail(args.failure("rid", "command download_and_install missing required key rid"));
            QS_TRY(channel, args.text("onEvent"));
            if (!channel.starts_with(kChannelPrefix) || !is_valid_event_name(channel))
                return fail(args.failure("onEvent", "not a channel"));

            UpdateOffer offer;
            {
                std::lock_guard lock(mutex);
                auto it = pending.find(*rid);
                if (it == pending.end()) return fail("No update with the id " + std::to_string(*rid) + " is pending.");
                offer = it->second;
            }
            std::unique_lock installing(install_mutex, std::try_to_lock);
            if (!installing.owns_lock()) return fail("An update is already being installed.");
            QS_TRY(key, decode_minisign_public_key(config.pubkey));
            QS_TRY(target, update_target(config));
            QS_CHECK(check_self_updatable(target));

            HttpsFetchOptions options = fetch_options(kMaxArtefactBytes, kArtefactSeconds);
            options.on_start = [&](std::optional<std::uint64_t> length) {
                events.send_on_channel(
                    channel,
                    Json{{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
            };
            options.on_piece = [&](std::size_t n) {
                events.send_on_channel(channel, Json{{"event", "Progress"}, {"data", {{"chunkLength", n}}}});
            };
            QS_TRY(artefact, https_fetch(offer.url, options, "the update"));
            events.send_on_channel(channel, Json{{"event", "Finished"}});

            auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(artefact.data()), artefact.size());
            QS_CHECK(install_update(bytes, offer.signature, key, target));
            note_replaced_program(target.string());
            std::lock_guard lock(mutex);
            pending.erase(*rid);
            return Json(nullptr);
        }

        const UpdaterConfig config;
        const std::string installed;
        EventHub& events;
        std::mutex mutex;
        std::map<std::int64_t, UpdateOffer> pending;
        std::int64_t next_rid = 1;
        std::mutex install_mutex;
    };

    std::shared_ptr<State> m_state;
};

}  // namespace

std::unique_ptr<PluginHandler> make_updater_plugin(PluginWorld& world) {
    return std::make_unique<UpdaterPlugin>(world);
}

}  // namespace qs
