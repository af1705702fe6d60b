/*
 * Keeps unsaved loadout values of maps in files, one for each map key, and gives them back later.
 * A copy is four CR LF lines of comments followed by the loadout text; reading accepts it only
 * when header, byte length and loadout syntax all agree. The file's name is a hash of the map's
 * normalised path, so the same map finds its copy again without an index. The folder methods do
 * the file work on the caller's thread; the worker queues the same calls for one background thread
 * and hands each outcome to a callback there.
 */
#include "loadout/Recovery.h"

#include "core/AtomicFile.h"
#include "core/Paths.h"
#include "core/Text.h"
#include "loadout/LoadoutReader.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace tambrix::loadout {
namespace fs = std::filesystem;

namespace {

// The lines before the loadout text. Each is a comment for the loadout reader.
constexpr std::string_view FirstLine = "//Tambrix recovery copy";
// Reading matches each key as a prefix and cuts it off by its length, so the trailing space
// belongs to the key. With any of these texts changed, copies already on disk no longer read.
constexpr std::string_view MapKey = "//map ";
constexpr std::string_view TimeKey = "//time ";
constexpr std::string_view LengthKey = "//length ";
constexpr std::string_view LineEnd = "\r\n";

// The result names files on disk, so another constant or order of steps would leave existing
// copies unfound. The multiplication wraps modulo 2^64, which is defined for unsigned numbers.
std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed and flip
        // the upper bits as well, giving another hash.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

/// The path on one line: "%", CR and LF as "%25", "%0D" and "%0A".
std::string EscapedLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        // The percent sign must be escaped too: a path that really contains "%0D" becomes "%250D"
        // and so does not come back as a line break.
        if (c == '%') {
            line += "%25";
        } else if (c == '\r') {
            line += "%0D";
        } else if (c == '\n') {
            line += "%0A";
        } else {
            line += c;
        }
    }
    return line;
}

// Undoes EscapedLine in a single pass, so a decoded "%" is not read again: "%250D" gives "%", then
// "0" and "D" as they stand. Nothing is returned for any other code, lower-case "%0d" included.
std::optional<std::string> UnescapedLine(std::string_view line) {
    std::string text;
    text.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            text += line[i];
            continue;
        }
        // At the end of the line this view is shorter than two characters, or empty, and so
        // matches no code.
        const std::string_view code = line.substr(i + 1, 2);
        if (code == "25") {
            text += '%';
        } else if (code == "0D") {
            text += '\r';
        } else if (code == "0A") {
            text += '\n';
        } else {
            return std::nullopt;
        }
        // Skips the two characters of the code; the loop's own step skips the "%".
        i += 2;
    }
    return text;
}

/// Takes the line that starts `rest` and ends in CR LF off it.
std::optional<std::string_view> TakeLine(std::string_view& rest) {
    // A lone LF or CR does not end a line here. Without a CR LF, `rest` stays as it was. The
    // returned view points into the caller's bytes and lives no longer than they do.
    const std::size_t end = rest.find(LineEnd);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + LineEnd.size());
    return line;
}

// The whole text must be the number: "12x", " 12", "+12", an empty text and a value too large for
// `Number` all give nothing.
template <class Number> std::optional<Number> WholeNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Seconds since 1970-01-01 UTC, the inverse of RecoveryTimeText for years of four digits.
// "1970-01-02T01:02:03Z" is one day, 86400, plus 3600 + 120 + 3, which makes 90123.
std::optional<std::int64_t> ParseTime(std::string_view text) {
    // "YYYY-MM-DDTHH:MM:SSZ"
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    const auto year = WholeNumber<int>(text.substr(0, 4));
    const auto month = WholeNumber<unsigned>(text.substr(5, 2));
    const auto day = WholeNumber<unsigned>(text.substr(8, 2));
    const auto hour = WholeNumber<int>(text.substr(11, 2));
    const auto minute = WholeNumber<int>(text.substr(14, 2));
    const auto second = WholeNumber<int>(text.substr(17, 2));
    // Second 60 passes, as a leap second is written; it counts as the first second of the next
    // minute.
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 ||
        *second > 60) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(*month),
                                           std::chrono::day(*day)};
    // Refuses days the calendar lacks, such as 30 February, before the conversion to a day count.
    if (!date.ok()) {
        return std::nullopt;
    }
    const auto days = std::chrono::sys_days(date).time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(days).count() + *hour * 3600 +
           *minute * 60 + *second;
}

core::Error Unreadable(const std::string& why) {
    return core::Error{"it is no whole recovery copy (" + why + ")"};
}

/// The copies in `folder`, newest first.
std::vector<std::pair<fs::file_time_type, fs::path>> CopiesIn(const fs::path& folder) {
    std::vector<std::pair<fs::file_time_type, fs::path>> copies;
    std::error_code error;
    // A missing folder sets `error` and gives an empty list; an error on the way ends the walk
    // with the copies found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& file = it->path();
        std::error_code typeError;
        // Files that Find has put aside end in ".unreadable-" and a time, so they do not match:
        // they neither count as copies nor get removed by Write.
        if (file.extension() != RecoveryFileEnding || !it->is_regular_file(typeError)) {
            continue;
        }
        std::error_code timeError;
        const fs::file_time_type written = fs::last_write_time(file, timeError);
        if (!timeError) {
            copies.emplace_back(written, file);
        }
    }
    std::sort(copies.begin(), copies.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    return copies;
}

} // namespace

// Spellings of one path must give one key, since the file name is hashed from it and Find compares
// it. On Windows "c:/maps/./a.map" and "C:\Maps\A.map" both become "C:\MAPS\A.MAP". The path is
// normalised as text, so symbolic links are not followed.
std::string RecoveryKey(const fs::path& map) {
    std::error_code error;
    fs::path full = fs::absolute(map, error);
    if (error) {
        full = map;
    }
    full = full.lexically_normal().make_preferred();
#ifdef _WIN32
    // `wide` refers into `full` and must not be read once `full` is assigned below.
    const std::wstring& wide = full.native();
    std::wstring upper(wide.size(), L'\0');
    // The path keeps its letter case when the system call does not convert every unit.
    if (!wide.empty() &&
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                      static_cast<int>(wide.size()), upper.data(), static_cast<int>(upper.size()),
                      nullptr, nullptr, 0) == static_cast<int>(wide.size())) {
        full = fs::path(upper);
    }
    // A name that is not valid UTF-16 still gets a key of its own: its units as they are.
    try {
        return core::Utf8FromPath(full);
    } catch (const std::invalid_argument&) {
        const std::wstring& units = full.native();
        return std::string(reinterpret_cast<const char*>(units.data()),
                           units.size() * sizeof(wchar_t));
    }
#else
    return full.native();
#endif
}

// Sixteen hex digits, padded with zeros, and the ending; the buffer's seventeenth char is the
// terminator. Different keys could share a hash, which is why Find checks the map named inside the
// file.
std::string RecoveryFileName(const fs::path& map) {
    char digits[17] = {};
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(RecoveryKey(map))));
    return std::string(digits) + std::string(RecoveryFileEnding);
}

std::string RecoveryTimeText(std::int64_t time) {
    using namespace std::chrono;
    const sys_seconds at{seconds(time)};
    // Rounding down rather than towards zero keeps the clock part from going negative before 1970:
    // -1 gives day -1 and 23:59:59.
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss clock{at - day};
    char text[32] = {};
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

// Fails only when the map's path has no UTF-8 form. The length line counts the bytes of the
// loadout alone, which follow the fourth line break unchanged.
core::Result<std::string> RecoveryFileText(const RecoveryCopy& copy) {
    std::string path;
    try {
        path = core::Utf8FromPath(copy.Map);
    } catch (const std::invalid_argument&) {
        return core::Error{"the map's file name has no UTF-8 form"};
    }
    std::string text;
    // The header apart from the path takes at most 93 bytes with a four-digit year and a 20-digit
    // length. Escapes in the path may need more, and the string then grows.
    text.reserve(copy.Loadout.size() + path.size() + 100);
    text += FirstLine;
    text += LineEnd;
    text += MapKey;
    text += EscapedLine(path);
    text += LineEnd;
    text += TimeKey;
    text += RecoveryTimeText(copy.Time);
    text += LineEnd;
    text += LengthKey;
    text += std::to_string(copy.Loadout.size());
    text += LineEnd;
    text += copy.Loadout;
    return text;
}

core::Result<RecoveryCopy> ReadRecoveryFileText(std::string_view bytes) {
    std::string_view rest = bytes;
    const auto first = TakeLine(rest);
    if (!first || *first != FirstLine) {
        return Unreadable("it does not begin as one");
    }
    // Each call moves `rest` forward, so these three must stay in the order in which
    // RecoveryFileText writes the lines.
    const auto mapLine = TakeLine(rest);
    const auto timeLine = TakeLine(rest);
    const auto lengthLine = TakeLine(rest);
    if (!mapLine || !timeLine || !lengthLine || !mapLine->starts_with(MapKey) ||
        !timeLine->starts_with(TimeKey) || !lengthLine->starts_with(LengthKey)) {
        return Unreadable("its first lines are cut short or changed");
    }
    const auto path = UnescapedLine(mapLine->substr(MapKey.size()));
    const auto time = ParseTime(timeLine->substr(TimeKey.size()));
    const auto length = WholeNumber<std::uint64_t>(lengthLine->substr(LengthKey.size()));
    if (!path || path->empty() || !time || !length) {
        return Unreadable("its map, time or length line does not read");
    }
    // After four lines `rest` is the loadout alone. An exact match finds a file cut off or added
    // to before its text is parsed.
    if (rest.size() != *length) {
        return Unreadable(rest.size() < *length ? "it is cut short" : "it is longer than it says");
    }
    // Only a check: the parsed blocks are dropped and the copy keeps the text, which
    // RecoveryChanges reads again.
    if (const auto read = ReadLoadoutText(rest); !read) {
        return Unreadable("its loadout text does not read: " + read.error().message);
    }
    RecoveryCopy copy;
    try {
        copy.Map = core::PathFromUtf8(*path);
    } catch (const std::invalid_argument&) {
        return Unreadable("its map's name is not UTF-8");
    }
    copy.Time = *time;
    copy.Loadout = std::string(rest);
    return copy;
}

fs::path RecoveryFolder::FileOf(const fs::path& map) const {
    return m_folder / RecoveryFileName(map);
}

// Old copies are removed only after the new one is written, so a failed write costs none of them.
core::Status RecoveryFolder::Write(const RecoveryCopy& copy, std::size_t mapsKept) const {
    const auto text = RecoveryFileText(copy);
    if (!text) {
        return text.error();
    }
    std::error_code error;
    fs::create_directories(m_folder, error);
    if (error) {
        return core::Error{"The folder " + core::Quoted(core::ShownFileName(m_folder)) +
                           " cannot be made: " + error.message()};
    }
    const fs::path file = FileOf(copy.Map);
    if (const core::Status written = core::WriteFileAtomically(file, text.value()); !written) {
        return written;
    }
    // The copy just written stays, whatever the clock of the file system says of the others.
    std::size_t kept = 1;
    // Others come newest first and `kept` already counts the new copy: with `mapsKept` 3, two
    // others stay and the rest go. With 0 the new copy still stays. A copy that cannot be removed
    // does not make the write fail.
    for (const auto& [written, other] : CopiesIn(m_folder)) {
        if (other == file) {
            continue;
        }
        if (kept < mapsKept) {
            ++kept;
            continue;
        }
        std::error_code removeError;
        fs::remove(other, removeError);
    }
    return core::Ok{};
}

// Three outcomes: nothing for this map, a copy, or a problem. Only a file that fails to read is
// renamed, which frees its name for the next Write.
RecoveryLookup RecoveryFolder::Find(const fs::path& map, std::int64_t now) const {
    RecoveryLookup lookup;
    const fs::path file = FileOf(map);
    std::error_code error;
    if (!fs::exists(file, error)) {
        return lookup;
    }
    std::string problem;
    if (auto bytes = core::ReadWholeFile(file); !bytes) {
        problem = bytes.error().message;
    } else if (auto copy = ReadRecoveryFileText(bytes.value()); !copy) {
        problem = copy.error().message;
    } else {
        // A readable file of another map with the same hash is left in place and counts as no
        // copy, not as a problem.
        if (RecoveryKey(copy.value().Map) == RecoveryKey(map)) {
            lookup.Copy = std::move(copy.value());
        }
        return lookup;
    }
    std::string stamp = RecoveryTimeText(now);
    // Windows file names cannot hold ":", so 01:02:03 becomes 010203.
    std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
    fs::path aside = file;
    aside += ".unreadable-" + stamp;
    // A second file put aside under the same stamp gets "-2", the next "-3", so earlier ones are
    // not overwritten.
    for (int n = 2; fs::exists(aside, error); ++n) {
        aside = file;
        aside += ".unreadable-" + stamp + "-" + std::to_string(n);
    }
    fs::rename(file, aside, error);
    if (error) {
        lookup.Problem = problem + "; it could not be put aside: " + error.message();
        return lookup;
    }
    lookup.SetAside = aside;
    lookup.Problem = problem;
    return lookup;
}

// Succeeds as well when the map has no copy, since removing a missing file is no error.
core::Status RecoveryFolder::Discard(const fs::path& map) const {
    const fs::path file = FileOf(map);
    std::error_code error;
    fs::remove(file, error);
    if (error) {
        return core::Error{core::Quoted(core::ShownFileName(file)) +
                           " cannot be deleted: " + error.message()};
    }
    return core::Ok{};
}

// Works out what the copy would change without touching `state`: the values are set in local
// tables that end with the call, and the caller gets the report with its edits.
core::Result<ImportReport> RecoveryChanges(const core::MapState& state, const RecoveryCopy& copy,
                                           const core::PickLists& lists, std::int16_t minDelay,
                                           std::int16_t maxDelay) {
    // The tables alone: the map's text is not needed to apply values by name.
    core::MapState tables;
    tables.WeaponSpawns = state.WeaponSpawns;
    tables.ItemSpawns = state.ItemSpawns;
    tables.WeaponSpawnCount = state.WeaponSpawnCount;
    tables.ItemSpawnCount = state.ItemSpawnCount;
    return ImportLoadoutText(tables, copy.Loadout, lists, minDelay, maxDelay);
}

std::size_t ChangedSpawnPoints(const std::vector<core::SpawnEdit>& changes) {
    std::size_t count = 0;
    for (const core::SpawnEdit& edit : changes) {
        count += edit.size();
    }
    return count;
}

// The detached thread shares ownership of the queue and its lock, so both outlive this object
// while a job is still running.
RecoveryWorker::RecoveryWorker(RecoveryFolder folder) : m_shared(std::make_shared<Shared>()) {
    std::thread(Serve, m_shared, std::move(folder)).detach();
}

// Does not wait for file work. Waiting jobs are dropped without their callbacks; a running one
// finishes its file work, but its callback is not called afterwards. The lock makes this wait for
// a callback already running.
RecoveryWorker::~RecoveryWorker() {
    {
        const std::lock_guard<std::mutex> lock(m_shared->Lock);
        m_shared->Stopping = true;
        m_shared->Jobs.clear();
    }
    m_shared->Wake.notify_all();
}

// One thread takes jobs from the front, so they run one at a time in queue order.
void RecoveryWorker::Serve(std::shared_ptr<Shared> shared, RecoveryFolder folder) {
    std::unique_lock<std::mutex> lock(shared->Lock);
    while (true) {
        shared->Wake.wait(lock, [&shared] { return shared->Stopping || !shared->Jobs.empty(); });
        if (shared->Stopping) {
            return;
        }
        Job job = std::move(shared->Jobs.front());
        shared->Jobs.pop_front();
        // Released while the job runs, so that callers can add jobs meanwhile and Report can take
        // the lock itself.
        lock.unlock();
        job.Run(folder);
        lock.lock();
    }
}

void RecoveryWorker::Add(Job job) {
    {
        const std::lock_guard<std::mutex> lock(m_shared->Lock);
        // Finds and discards have an empty key and replace nothing. A waiting write that is
        // replaced does not call its callback, and the new one goes to the end of the queue.
        if (!job.WriteKey.empty()) {
            // Only the newest values of a map are worth writing.
            std::erase_if(m_shared->Jobs,
                          [&job](const Job& waiting) { return waiting.WriteKey == job.WriteKey; });
        }
        m_shared->Jobs.push_back(std::move(job));
    }
    m_shared->Wake.notify_one();
}

namespace {

/// Calls `done` with `outcome` unless the worker has gone meanwhile; under the lock, so that it
/// cannot go while `done` runs.
template <class Outcome, class Shared>
void Report(Shared& shared, const std::function<void(Outcome)>& done, Outcome outcome) {
    // `done` runs on the worker's thread with this non-recursive lock held, so it must not add a
    // job to the same worker or destroy it: either would wait for the lock forever.
    const std::lock_guard<std::mutex> lock(shared.Lock);
    if (!shared.Stopping && done) {
        done(std::move(outcome));
    }
}

} // namespace

void RecoveryWorker::Write(RecoveryCopy copy, std::function<void(core::Status)> done) {
    // Taken before `copy` is moved into the job, which leaves its path unspecified.
    std::string key = RecoveryKey(copy.Map);
    // A plain pointer is enough: Serve holds shared ownership while the job runs. An owning one
    // would let the queue keep itself alive through its own jobs.
    Shared* shared = m_shared.get();
    Add(Job{std::move(key),
            [shared, copy = std::move(copy), done = std::move(done)](const RecoveryFolder& folder) {
                // The file work is done as the argument is evaluated, before Report takes the
                // lock.
                Report<core::Status>(*shared, done, folder.Write(copy));
            }});
}

void RecoveryWorker::Find(fs::path map, std::int64_t now,
                          std::function<void(RecoveryLookup)> done) {
    Shared* shared = m_shared.get();
    Add(Job{
        {},
        [shared, map = std::move(map), now, done = std::move(done)](const RecoveryFolder& folder) {
            Report<RecoveryLookup>(*shared, done, folder.Find(map, now));
        }});
}

void RecoveryWorker::Discard(fs::path map, std::function<void(core::Status)> done) {
    Shared* shared = m_shared.get();
    Add(Job{{},
            [shared, map = std::move(map), done = std::move(done)](const RecoveryFolder& folder) {
                Report<core::Status>(*shared, done, folder.Discard(map));
            }});
}

} // namespace tambrix::loadout
