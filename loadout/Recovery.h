#pragma once

#include "core/MapState.h"
#include "core/Result.h"
#include "core/SettingsStore.h"
#include "loadout/LoadoutImport.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tambrix::loadout {

// Copies of the edits of open maps, kept in a folder of their own so that a map's values come
// back after the program ended without a saved loadout (Exit, a crash, a power cut). One copy a
// map: the loadout text of its values, with the map's full path and the time it was made in
// comment lines before it, so that Import Loadout's reader reads the file as it is.

/// The most maps whose copies a folder keeps; a copy beyond them goes, the oldest first.
inline constexpr std::size_t RecoveryMapsKept = 50;

/// Ending of the name of every copy.
inline constexpr std::string_view RecoveryFileEnding = ".recovery";

/// One copy: whose edits, made when, and the loadout text of the map's values.
struct RecoveryCopy {
    std::filesystem::path Map;
    std::int64_t Time = 0; ///< seconds since 1970-01-01 00:00 UTC
    std::string Loadout;   ///< the loadout text, as Create Loadout makes it

    bool operator==(const RecoveryCopy&) const = default;
};

/// The text by which a map is known to the folder: its full path with the system's separators,
/// in UTF-8; on Windows, whose file names match without regard to letter case, in upper case.
std::string RecoveryKey(const std::filesystem::path& map);

/// The name of the copy of `map`: 16 hexadecimal digits of a hash of RecoveryKey, and
/// RecoveryFileEnding.
std::string RecoveryFileName(const std::filesystem::path& map);

/// The bytes of the file of `copy`. Fails when the map's path has no UTF-8 form.
core::Result<std::string> RecoveryFileText(const RecoveryCopy& copy);

/// Reads the bytes of a copy back. Fails, saying why, for anything that is not a whole copy as
/// RecoveryFileText writes it: another file, a copy cut short or grown, a loadout text that does
/// not read.
core::Result<RecoveryCopy> ReadRecoveryFileText(std::string_view bytes);

/// "2027-01-02T15:20:31Z" for `time`, seconds since 1970 UTC.
std::string RecoveryTimeText(std::int64_t time);

/// What looking for a map's copy found.
struct RecoveryLookup {
    std::optional<RecoveryCopy> Copy; ///< the copy, when there is a whole one for this map
    /// Where a copy that could not be read was put aside (renamed, never deleted); empty when
    /// none was.
    std::filesystem::path SetAside;
    /// Why that copy could not be read, or why it could not be put aside.
    std::string Problem;
};

/// The folder of the copies, each named by RecoveryFileName.
class RecoveryFolder {
public:
    explicit RecoveryFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    const std::filesystem::path& Path() const { return m_folder; }
    std::filesystem::path FileOf(const std::filesystem::path& map) const;

    /// Writes `copy` with the program's atomic save, making the folder where missing, then
    /// removes the oldest copies (by the time they were written) beyond the `mapsKept` newest.
    /// The error names the file or the folder and the reason.
    core::Status Write(const RecoveryCopy& copy, std::size_t mapsKept = RecoveryMapsKept) const;

    /// The copy of `map`. A file of that name that is not a whole copy is renamed
    /// "<name>.unreadable-<time>" and said so; a whole copy of another map (the same hash) is
    /// passed over as none.
    RecoveryLookup Find(const std::filesystem::path& map, std::int64_t now) const;

    /// Deletes the copy of `map`; none there is no error.
    core::Status Discard(const std::filesystem::path& map) const;

private:
    std::filesystem::path m_folder;
};

/// What applying `copy` to the map open in `state` would do, worked out on a copy of its spawn
/// tables, as Import Loadout applies a loadout (by name, with the same range and pick lists).
/// The report's Changes are empty when the copy holds the values the map has.
core::Result<ImportReport> RecoveryChanges(const core::MapState& state, const RecoveryCopy& copy,
                                           const core::PickLists& lists, std::int16_t minDelay,
                                           std::int16_t maxDelay);

/// Spawn points that `changes` give new values.
std::size_t ChangedSpawnPoints(const std::vector<core::SpawnEdit>& changes);

/// Writes, looks for and deletes copies on a thread of its own, one job after the other in the
/// order given, so that the thread that hands them over never waits for the disk. Each job ends
/// with its `done` called on that thread. A write of a map still waiting replaces the one
/// waiting before it. The object can go while a job runs: it then does not wait for it, jobs
/// still waiting are dropped, and no `done` is called any more.
class RecoveryWorker {
public:
    explicit RecoveryWorker(RecoveryFolder folder);
    ~RecoveryWorker();
    RecoveryWorker(const RecoveryWorker&) = delete;
    RecoveryWorker& operator=(const RecoveryWorker&) = delete;

    void Write(RecoveryCopy copy, std::function<void(core::Status)> done);
    void Find(std::filesystem::path map, std::int64_t now,
              std::function<void(RecoveryLookup)> done);
    void Discard(std::filesystem::path map, std::function<void(core::Status)> done);

private:
    struct Job {
        std::string WriteKey; ///< the RecoveryKey of a write; empty for other jobs
        std::function<void(const RecoveryFolder&)> Run;
    };
    struct Shared {
        std::mutex Lock;
        std::condition_variable Wake;
        std::deque<Job> Jobs;
        bool Stopping = false;
    };
    static void Serve(std::shared_ptr<Shared> shared, RecoveryFolder folder);
    void Add(Job job);

    std::shared_ptr<Shared> m_shared;
};

} // namespace tambrix::loadout
