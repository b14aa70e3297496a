#pragma once
// The program and its reference timed in turns, pair by pair, so that a change in the machine's
// load (it is shared) falls on both alike; the ratio is taken within each pair and reported as
// min/median/max beside the load when the figure was taken.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Paired {
    std::vector<double> program, reference, ratios;  // each sorted
};

// `prepare` and `prepare_reference` run before their work, untimed; either may be empty.
inline Paired paired(int runs, const std::function<void()>& prepare, const std::function<void()>& work,
                     const std::function<void()>& prepare_reference, const std::function<void()>& reference) {
    auto one = [](const std::function<void()>& before, const std::function<void()>& what) {
        if (before) before();
        auto start = std::chrono::steady_clock::now();
        what();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    Paired p;
    for (int i = 0; i < runs; ++i) {
        // Which goes first alternates, so that neither always meets a cache the other warmed.
        double a = 0, b = 0;
        if (i % 2 == 0) {
            a = one(prepare, work);
            b = one(prepare_reference, reference);
        } else {
            b = one(prepare_reference, reference);
            a = one(prepare, work);
        }
        p.program.push_back(a);
        p.reference.push_back(b);
        p.ratios.push_back(b > 0 ? a / b : 0);
    }
    for (auto* v : {&p.program, &p.reference, &p.ratios}) std::sort(v->begin(), v->end());
    return p;
}

inline double load_now() {
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

inline std::string min_median_max(const std::vector<double>& v, const char* format = "%.1f/%.1f/%.1f") {
    if (v.empty()) return "-";
    char text[96];
    std::snprintf(text, sizeof text, format, v.front(), v[v.size() / 2], v.back());
    return text;
}

inline void report(const std::string& what, const Paired& p, const std::string& reference) {
    std::printf("%-40s %-26s ms | %-44s %-26s ms | ratio min/median/max %s | load %.1f\n", what.c_str(),
                min_median_max(p.program).c_str(), reference.c_str(), min_median_max(p.reference).c_str(),
                min_median_max(p.ratios, "%.2f/%.2f/%.2f").c_str(), load_now());
}

}  // namespace bench
