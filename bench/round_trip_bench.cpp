// What one call costs on the road from the page to a command body and back, for commands too
// small to hide it: a decoding failure, a declared command without its body, an unknown name,
// an asynchronous command answered from its task, and the whole HTTP round trip of the
// loopback host. The reference is parsing the call's argument text, which every call pays.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "lib/channel.h"
#include "shell/browser/loopback_server.h"
#include "shell/permission_table.h"

namespace {

// Calls dispatch_command and waits for its answer as a host does.
qs::Reply dispatch_and_wait(const std::string& name, const qs::Json& args) {
    std::mutex m;
    std::condition_variable cv;
    std::optional<qs::Reply> got;
    qs::CommandRequest req;
    req.name = name;
    req.args = args;
    req.reply = [&](qs::Reply r) {
        std::lock_guard lock(m);
        got = std::move(r);
        cv.notify_all();
    };
    if (!qs::dispatch_command(std::move(req))) return qs::error_reply("Command " + name + " not found");
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return got.has_value(); });
    return std::move(*got);
}

void run_dispatch(benchmark::State& state, const std::string& name, const char* args_text) {
    for (auto _ : state) {
        qs::Json args = qs::Json::parse(args_text);
        qs::Reply reply = dispatch_and_wait(name, args);
        benchmark::DoNotOptimize(reply.json.data());
    }
}

void BM_reference_parse_args(benchmark::State& state) {
    for (auto _ : state) {
        qs::Json args = qs::Json::parse(R"({"vaultRoot":"/home/user/Vault"})");
        benchmark::DoNotOptimize(&args);
    }
}

void BM_dispatch_decode_failure(benchmark::State& state) { run_dispatch(state, "list_vault_entries", "{}"); }
void BM_dispatch_small_command(benchmark::State& state) {
    run_dispatch(state, "vault_root_is_accessible", R"({"vaultRoot":"/home/user/Vault"})");
}
void BM_dispatch_not_found(benchmark::State& state) { run_dispatch(state, "nope", "{}"); }
void BM_dispatch_async_command(benchmark::State& state) {
    run_dispatch(state, "extract_pdf_plain_text_from_path", "{}");
}

// The loopback host in this process, with an empty asset set: a keep-alive client posting the
// call exactly as the page does.
void BM_loopback_http_round_trip(benchmark::State& state) {
    static const qs::EmbeddedAssets no_assets{};
    qs::AppContext context;
    context.config = qs::build_app_config();
    context.assets = &no_assets;
    qs::loopback::LoopbackShell shell{{}, qs::main_window_permissions(), "0.1.6"};
    qs::loopback::MainQueue queue;
    const std::string key(64, 'a');
    qs::loopback::LoopbackServer server(context, shell, queue, key);
    auto port = server.bind(0);
    if (!port) {
        state.SkipWithError("cannot bind 127.0.0.1");
        return;
    }
    server.start();
    httplib::Client client("127.0.0.1", *port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    httplib::Headers headers{{"X-Quillstack-Key", key}, {"Host", "127.0.0.1:" + std::to_string(*port)}};
    const std::string body = R"({"cmd":"vault_root_is_accessible","args":{"vaultRoot":"/home/user/Vault"}})";
    for (auto _ : state) {
        auto res = client.Post("/__ipc/invoke", headers, body, "application/json");
        if (!res || res->status != 200) {
            state.SkipWithError("the host did not answer");
            break;
        }
        benchmark::DoNotOptimize(res->body.data());
    }
    client.stop();
    server.stop();
    queue.stop();
}

BENCHMARK(BM_reference_parse_args);
BENCHMARK(BM_dispatch_decode_failure);
BENCHMARK(BM_dispatch_small_command);
BENCHMARK(BM_dispatch_not_found);
BENCHMARK(BM_dispatch_async_command)->UseRealTime();
BENCHMARK(BM_loopback_http_round_trip)->UseRealTime();

}  // namespace


