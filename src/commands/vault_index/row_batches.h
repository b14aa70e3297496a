#pragma once
// Rows read on one thread and worked on by the others. SQLite hands out a table's rows on one
// thread only, while what is done with them (parsing vectors, reading metadata, lower-casing)
// is most of the cost; so the reading thread copies each row's texts into a batch and whole
// batches go to worker threads. Every batch's outcome lands in its own slot, so the outcomes
// come back in read order, and a worked batch's buffer comes back for reuse, so memory stays
// at a few batches whatever the table's size.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qs {

// The texts of a run of rows, back to back in one buffer: one allocation per run instead of one
// per value.
class RowBatch {
public:
    explicit RowBatch(std::size_t columns) : m_columns(columns) {}

    void add(std::initializer_list<std::string_view> values) {
        for (std::string_view value : values) {
            m_spans.push_back({static_cast<std::uint32_t>(m_text.size()), static_cast<std::uint32_t>(value.size())});
            m_text.append(value);
        }
    }
    std::size_t rows() const { return m_spans.size() / m_columns; }
    std::string_view at(std::size_t row, std::size_t column) const {
        const Span& span = m_spans[row * m_columns + column];
        return {m_text.data() + span.offset, span.size};
    }
    std::size_t bytes() const { return m_text.size(); }
    void reserve(std::size_t bytes) { m_text.reserve(bytes); }
    void clear() {
        m_text.clear();
        m_spans.clear();
    }

private:
    struct Span {
        std::uint32_t offset, size;
    };
    std::size_t m_columns;
    std::string m_text;
    std::vector<Span> m_spans;
};

template <class Out>
class BatchPipeline {
public:
    using Work = std::function<void(const RowBatch&, Out&)>;

    BatchPipeline(std::size_t columns, Work work) : m_columns(columns), m_work(std::move(work)) {
        unsigned hw = std::thread::hardware_concurrency();
        m_workers = hw > 1 ? hw - 1 : 0;
        m_current = take_buffer();
    }
    ~BatchPipeline() { finish(); }
    BatchPipeline(const BatchPipeline&) = delete;
    BatchPipeline& operator=(const BatchPipeline&) = delete;

    void add(std::initializer_list<std::string_view> values) {
        m_current->add(values);
        if (m_current->bytes() >= kBatchBytes) flush();
    }

    // Works what is left and returns every batch's outcome in read order.
    std::vector<std::unique_ptr<Out>> results() {
        flush();
        finish();
        return std::move(m_slots);
    }

private:
    // About half a megabyte of text: large enough that hand-overs are rare, small enough to
    // stay in a core's cache while it is worked.
    static constexpr std::size_t kBatchBytes = 512 * 1024;

    struct Job {
        std::unique_ptr<RowBatch> batch;
        Out* out;
    };

    std::unique_ptr<RowBatch> take_buffer() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_spare.empty()) {
                auto batch = std::move(m_spare.back());
                m_spare.pop_back();
                return batch;
            }
        }
        auto batch = std::make_unique<RowBatch>(m_columns);
        batch->reserve(kBatchBytes + 16 * 1024);
        return batch;
    }

    void flush() {
        if (m_current->rows() == 0) return;
        m_slots.push_back(std::make_unique<Out>());
        Out* out = m_slots.back().get();
        if (m_workers == 0) {
            m_work(*m_current, *out);
            m_current->clear();
            return;
        }
        if (m_threads.size() < m_workers) m_threads.emplace_back([this] { work(); });
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back({std::move(m_current), out});
        }
        m_ready.notify_one();
        m_current = take_buffer();
    }

    void work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return m_done || !m_queue.empty(); });
                if (m_queue.empty()) return;
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_work(*job.batch, *job.out);
            job.batch->clear();
            std::lock_guard lock(m_mutex);
            m_spare.push_back(std::move(job.batch));
        }
    }

    void finish() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ready.notify_all();
        for (auto& t : m_threads) t.join();
        m_threads.clear();
    }

    std::size_t m_columns;
    Work m_work;
    unsigned m_workers;
    std::unique_ptr<RowBatch> m_current;
    std::vector<std::unique_ptr<Out>> m_slots;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Job> m_queue;
    std::vector<std::unique_ptr<RowBatch>> m_spare;
    bool m_done = false;
};

}  // namespace qs
