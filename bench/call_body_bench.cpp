// What one large call costs the loopback host in memory: a chunked body (no length announced,
// as a client that streams its call sends it) carrying one note's text for
// write_vault_markdown_file, from the first byte read to the command's answer. The figure is the
// process's peak resident memory above what it held before the call, beside the body's size;
// the client writes the body piece by piece, so it holds none of it. The reference, in the same
// run: the same body gathered into one string the way the HTTP library gathers a body it reads
// for the handler, then read with Json::parse and the note's text decoded from it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "in_process_host.h"
#include "support/json.h"

namespace {

std::size_t status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoul(line.substr(line.find(':') + 1));
    return 0;
}

// Starts a new peak from what the process holds now.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A call writing a note whose text is `count` copies of `c`, as JSON text in pieces of 64 KiB.
class NoteCall {
public:
    NoteCall(char c, std::size_t count) : m_escaped(c == '"'), m_count(count) {
        for (std::size_t i = 0; i < 64 * 1024; i += m_escaped ? 2 : 1)
            m_piece += m_escaped ? "\\\"" : std::string(1, c);
    }
    std::size_t body_size() const { return m_head.size() + text_bytes() + m_tail.size(); }

    template <class Sink>
    void write_all(Sink&& sink) const {
        sink(m_head.data(), m_head.size());
        for (std::size_t left = text_bytes(); left > 0;) {
            std::size_t n = std::min(left, m_piece.size());
            sink(m_piece.data(), n);
            left -= n;
        }
        sink(m_tail.data(), m_tail.size());
    }

private:
    std::size_t text_bytes() const { return m_count * (m_escaped ? 2 : 1); }

    bool m_escaped;
    std::size_t m_count;
    std::string m_piece;
    std::string m_head =
        R"({"cmd":"write_vault_markdown_file","args":{"vaultRoot":"/nonexistent/vault","relativePath":"a.md","content":")";
    std::string m_tail = R"("}})";
};

void report(benchmark::State& state, std::size_t body, std::size_t before_kib) {
    double peak_mib = static_cast<double>(status_kib("VmHWM:") - before_kib) / 1024.0;
    state.counters["body_MiB"] = static_cast<double>(body) / (1 << 20);
    state.counters["peak_over_start_MiB"] = peak_mib;
    state.counters["peak_per_body_byte"] = peak_mib * (1 << 20) / static_cast<double>(body);
}

void BM_host_chunked_call(benchmark::State& state, char c) {
    bench::InProcessHost host;
    if (!host.ok()) return state.SkipWithError("cannot bind 127.0.0.1");
    NoteCall call(c, static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        std::size_t before = status_kib("VmRSS:");
        reset_peak();
        int status = host.post_chunked([&](std::size_t, httplib::DataSink& sink) {
            call.write_all([&](const char* p, std::size_t n) { sink.write(p, n); });
            sink.done();
            return true;
        });
        state.counters["status"] = status;
        report(state, call.body_size(), before);
    }
}

void BM_reference_gathered_and_parsed(benchmark::State& state, char c) {
    NoteCall call(c, static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        std::size_t before = status_kib("VmRSS:");
        reset_peak();
        {
            std::string body;
            call.write_all([&](const char* p, std::size_t n) { body.append(p, n); });
            qs::Json parsed = qs::Json::parse(body, nullptr, false);
            std::string content = parsed["args"]["content"].get<std::string>();
            benchmark::DoNotOptimize(content.data());
        }
        report(state, call.body_size(), before);
    }
}

// Sizes in MiB of the note's text: a note at its limit (64 MiB) of plain letters, the same made of
// quotes (which JSON writes as two characters: the largest call a note can need), and 200 MiB
// of letters, past the bound.
BENCHMARK_CAPTURE(BM_host_chunked_call, letters, 'x')->Arg(64)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_host_chunked_call, quotes, '"')->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_reference_gathered_and_parsed, letters, 'x')
    ->Arg(64)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_reference_gathered_and_parsed, quotes, '"')->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
