/*
 * Runs queued saves one at a time on a single worker thread. A job stays at the front of the queue
 * while it is written, and the lock under which it is removed also covers adding its outcome to
 * the finished list, so a lookup between the two steps cannot miss it. The mutex is released
 * during the encoding, so callers can queue, poll or collect meanwhile.
 */
#include "platform/image/background_saves.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "platform/image/tileset.h"
#include "platform/runtime_error.h"

namespace platform {

BackgroundSaves::~BackgroundSaves()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot test it, miss the change and then sleep through
        // the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void BackgroundSaves::start(BitmapSnapshot snapshot, Ticket ticket, int tile)
{
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(snapshot), std::move(ticket), tile});
    // Counted before the lock is released: the worker cannot finish this job earlier, so
    // take_finished never subtracts a save that was not yet added.
    untaken_.fetch_add(1, std::memory_order_release);
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
    wake_.notify_all();
}

void BackgroundSaves::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // Queued saves are written even when stopping: they were asked for.
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        running_ = true;
        started_ = std::chrono::steady_clock::now();
        rows_done_.store(0, std::memory_order_relaxed);
        // Stays valid while unlocked: push_back on a deque keeps references to its elements, and
        // only this thread pops.
        const Job& job = queue_.front();
        Outcome outcome;
        outcome.ticket = job.ticket;
        lock.unlock();
        // Whatever fails here is a failed save, told to the main thread with
        // its reason: nothing may end this thread but its stop.
        try {
            if (names_tileset(job.ticket.file_name))
                save_tileset(job.snapshot, job.ticket.file_name, job.tile, &rows_done_);
            else
                save_snapshot(job.snapshot, job.ticket.file_name, &rows_done_);
            outcome.saved = true;
        } catch (const WriteError& error) {
            outcome.file = error.file();
            outcome.reason = error.reason();
        } catch (const std::bad_alloc&) {
            outcome.file = job.ticket.file_name;
            outcome.reason = "not enough memory";
        } catch (const std::exception& error) {
            outcome.file = job.ticket.file_name;
            outcome.reason = error.what();
        }
        lock.lock();
        // The snapshot goes with its job: the sheet's pixels are its own again.
        queue_.pop_front();
        running_ = false;
        finished_.push_back(std::move(outcome));
        // Sent after each job, though waiters test for an empty queue: with three queued, wait()
        // sleeps on through the first two.
        ended_.notify_all();
    }
}

std::vector<BackgroundSaves::Outcome> BackgroundSaves::take_finished()
{
    if (untaken_.load(std::memory_order_acquire) == 0)
        return {};
    std::lock_guard lock(mutex_);
    std::vector<Outcome> taken = std::exchange(finished_, {});
    // Subtracts only what was taken: with three asked for and one finished, two stay counted and
    // the next call still takes the lock.
    untaken_.fetch_sub(taken.size(), std::memory_order_release);
    return taken;
}

void BackgroundSaves::wait()
{
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return queue_.empty(); });
}

bool BackgroundSaves::wait_for(std::chrono::milliseconds time)
{
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, time, [this] { return queue_.empty(); });
}

bool BackgroundSaves::busy()
{
    std::lock_guard lock(mutex_);
    return !queue_.empty();
}

bool BackgroundSaves::writes_to(const std::string& file_name)
{
    std::lock_guard lock(mutex_);
    return std::any_of(queue_.begin(), queue_.end(),
                       [&](const Job& job) { return job.ticket.file_name == file_name; }) ||
           std::any_of(finished_.begin(), finished_.end(),
                       [&](const Outcome& outcome) { return outcome.ticket.file_name == file_name; });
}

BackgroundSaves::Progress BackgroundSaves::progress()
{
    if (untaken_.load(std::memory_order_acquire) == 0)
        return {};
    std::lock_guard lock(mutex_);
    Progress p;
    if (!running_)
        return p;
    p.running = true;
    p.running_for = std::chrono::steady_clock::now() - started_;
    p.rows_done = rows_done_.load(std::memory_order_relaxed);
    // While running_ is set under the lock, the front job exists and is the one being written.
    p.rows = queue_.front().snapshot.height;
    return p;
}

}  // namespace platform
