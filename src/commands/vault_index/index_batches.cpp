#include "commands/vault_index/index_batches.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qs {
namespace {

// Enough rows ahead that no worker waits for the writer in the common case, few enough that a
// window of large notes stays a few megabytes.
constexpr std::size_t kWindow = 256;
// Below this many notes the threads cost more than they save.
constexpr std::size_t kThreadedFrom = 32;

class OrderedPreparer {
public:
    OrderedPreparer(const VaultRoot& root, const std::vector<std::string>& relatives)
        : m_root(root), m_relatives(relatives), m_slots(std::min(kWindow, relatives.size())) {}

    Status run(const std::function<Status(std::size_t, PreparedRow&)>& take) {
        unsigned hw = std::max(2u, std::thread::hardware_concurrency());
        std::size_t workers = std::min<std::size_t>(hw - 1, m_slots.size());
        std::vector<std::thread> threads;
        threads.reserve(workers);
        for (std::size_t i = 0; i < workers; ++i) threads.emplace_back([this] { work(); });
        Status outcome = ok_status();
        for (std::size_t i = 0; i < m_relatives.size() && outcome.ok(); ++i) {
            Slot& slot = m_slots[i % m_slots.size()];
            {
                std::unique_lock lock(m_mutex);
                m_filled.wait(lock, [&] { return slot.ready; });
            }
            outcome = take(i, *slot.row);
            {
                std::lock_guard lock(m_mutex);
                slot.ready = false;
                slot.row.reset();
                ++m_taken;
                if (!outcome.ok()) m_stop = true;
            }
            m_freed.notify_all();
        }
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_freed.notify_all();
        for (auto& t : threads) t.join();
        return outcome;
    }

private:
    struct Slot {
        bool ready = false;
        std::optional<PreparedRow> row;
    };

    void work() {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock lock(m_mutex);
                m_freed.wait(lock, [&] { return m_stop || m_next >= m_relatives.size() || m_next < m_taken + m_slots.size(); });
                if (m_stop || m_next >= m_relatives.size()) return;
                i = m_next++;
            }
            PreparedRow row = prepare_index_row(m_root, m_relatives[i]);
            {
                std::lock_guard lock(m_mutex);
                Slot& slot = m_slots[i % m_slots.size()];
                slot.row.emplace(std::move(row));
                slot.ready = true;
            }
            m_filled.notify_one();
        }
    }

    const VaultRoot& m_root;
    const std::vector<std::string>& m_relatives;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_filled, m_freed;
    std::size_t m_next = 0, m_taken = 0;
    bool m_stop = false;
};

}  // namespace

Status prepare_rows_in_order(const VaultRoot& root, const std::vector<std::string>& relatives,
                             const std::function<Status(std::size_t, PreparedRow&)>& take) {
    if (relatives.size() < kThreadedFrom) {
        for (std::size_t i = 0; i < relatives.size(); ++i) {
            PreparedRow row = prepare_index_row(root, relatives[i]);
            QS_CHECK(take(i, row));
        }
        return ok_status();
    }
    return OrderedPreparer(root, relatives).run(take);
}

IndexBatchWriter::IndexBatchWriter(sqlite::Database& db, std::size_t batch) : m_db(db), m_batch(batch) {}

IndexBatchWriter::~IndexBatchWriter() { (void)flush(); }

Status IndexBatchWriter::upsert(IndexRow row) {
    m_rows.push_back(std::move(row));
    if (m_rows.size() + m_removals.size() >= m_batch) return flush();
    return ok_status();
}

Status IndexBatchWriter::remove(std::string id) {
    m_removals.push_back(std::move(id));
    if (m_rows.size() + m_removals.size() >= m_batch) return flush();
    return ok_status();
}

Status IndexBatchWriter::flush() {
    if (m_rows.empty() && m_removals.empty()) return ok_status();
    std::vector<IndexRow> rows = std::move(m_rows);
    std::vector<std::string> removals = std::move(m_removals);
    m_rows.clear();
    m_removals.clear();
    auto tx = sqlite::Transaction::begin(m_db, sqlite::TransactionMode::Immediate);
    if (!tx.ok()) return fail("Could not update vault index: " + tx.error());
    if (!removals.empty()) {
        auto stmt = m_db.prepare("DELETE FROM documents WHERE id = ?1");
        if (!stmt.ok()) return fail("Could not update vault index: " + stmt.error());
        for (const auto& id : removals) {
            stmt->reset();
            Status status = stmt->bind(1, id).run();
            if (!status.ok()) return fail("Could not delete index row for " + id + ": " + status.error());
        }
    }
    IndexRowWriter writer(m_db);
    for (const auto& row : rows) QS_CHECK(writer.write(row));
    Status committed = tx->commit();
    if (!committed.ok()) return fail("Could not update vault index: " + committed.error());
    return ok_status();
}

}  // namespace qs
