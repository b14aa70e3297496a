#pragma once
// The points where a test steps into the program: a hook run at one moment of a piece of work,
// a count of something the program did, a value a test fixes. Only a build with the tests
// (QS_TESTING, set by QS_BUILD_TESTS) has them. Elsewhere no seam object exists and each use,
// written inside QS_TEST_SEAM(...), compiles to nothing, so a program built without the tests
// holds neither the seams nor their setters.
//
// A seam is declared by the header of the code it reaches into, inside `#ifdef QS_TESTING`, in
// namespace qs::test_seams, and defined in that code's source file the same way.
#ifdef QS_TESTING
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#endif

#ifdef QS_TESTING
#define QS_TEST_SEAM(...) __VA_ARGS__
#else
#define QS_TEST_SEAM(...) ((void)0)
#endif

#ifdef QS_TESTING
namespace qs::test_seams {

// Runs the test's function, if one is set, where the program calls it. Set before the work that
// calls it starts and cleared after it ends: setting is not synchronised with the calls.
template <class... Args>
class Hook {
public:
    void set(std::function<void(Args...)> fn) { m_fn = std::move(fn); }
    void clear() { m_fn = nullptr; }
    void operator()(Args... args) const {
        if (m_fn) m_fn(args...);
    }

private:
    std::function<void(Args...)> m_fn;
};

// How many times something happened, from any thread.
class Count {
public:
    void add() { m_n.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t value() const { return m_n.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> m_n{0};
};

}  // namespace qs::test_seams
#endif
