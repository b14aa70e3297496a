// Importing 1,000 Markdown notes beside a plain copy of the same files, and extracting the text
// of a 20-page PDF beside pdftotext on the same document.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/vault/imports/note_imports.h"
#include "commands/vault/pdf/pdf_text.h"
#include "commands/vault/test_support/pdf_fixtures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Fixtures {
    fs::path base;
    std::vector<std::string> sources;
    fs::path pdf;

    Fixtures() {
        std::string pattern = (fs::temp_directory_path() / "qs-bench-XXXXXX").string();
        base = ::mkdtemp(pattern.data());
        fs::create_directories(base / "outside");
        for (int i = 0; i < 1000; ++i) {
            auto path = base / "outside" / ("note-" + std::to_string(i) + ".md");
            std::string text = "---\ntitle: Note " + std::to_string(i) + "\ntags:\n- bench\n---\n\n# Note " +
                               std::to_string(i) + "\n\n";
            for (int p = 0; p < 20; ++p) text += "A paragraph of ordinary words about plans, budgets and people.\n";
            write_file(path, text);
            sources.push_back(path.string());
        }
        pdf = base / "twenty.pdf";
        write_file(pdf, qs::testing::numbered_text_pdf(20, 40));
    }
    ~Fixtures() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    fs::path fresh_folder() {
        static int n = 0;
        auto p = base / ("vault-" + std::to_string(n++));
        fs::create_directories(p);
        return p;
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

void BM_ImportThousandMarkdownFiles(benchmark::State& state) {
    auto& f = fixtures();
    for (auto _ : state) {
        state.PauseTiming();
        std::string vault = f.fresh_folder().string();
        state.ResumeTiming();
        auto written = qs::import_external_markdown_files(vault, "", f.sources);
        if (!written.ok() || written->size() != f.sources.size()) state.SkipWithError("import failed");
    }
}

void BM_ReferencePlainCopyOfThousandFiles(benchmark::State& state) {
    auto& f = fixtures();
    for (auto _ : state) {
        state.PauseTiming();
        fs::path folder = f.fresh_folder();
        state.ResumeTiming();
        for (const auto& s : f.sources) fs::copy_file(s, folder / fs::path(s).filename());
    }
}

void BM_ExtractTwentyPagePdf(benchmark::State& state) {
    auto& f = fixtures();
    for (auto _ : state) {
        auto text = qs::extract_pdf_plain_text(f.pdf.string());
        if (!text.ok()) state.SkipWithError(text.error().c_str());
        benchmark::DoNotOptimize(text);
    }
}

void BM_ReferencePdftotext(benchmark::State& state) {
    auto& f = fixtures();
    std::string in = f.pdf.string();
    std::string out = (f.base / "pdftotext.txt").string();
    for (auto _ : state) {
        char* argv[] = {const_cast<char*>("pdftotext"), in.data(), out.data(), nullptr};
        pid_t pid;
        if (::posix_spawnp(&pid, "pdftotext", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("pdftotext is not installed");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("pdftotext failed");
    }
}

BENCHMARK(BM_ImportThousandMarkdownFiles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReferencePlainCopyOfThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExtractTwentyPagePdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferencePdftotext)->Unit(benchmark::kMillisecond);

}  // namespace
