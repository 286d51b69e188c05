/*
 * Reads and writes INI profile files through a process-wide parse cache. Snapshot asks the cache,
 * which keys entries by the lexically normalised path and reuses a parsed IniIndex while the
 * file's stat stamp is unchanged. When the file changed too recently for its stamp to be relied
 * on, the cache rereads and compares bytes instead. Batch gathers key writes and commits them as
 * one read-modify-write under a single process-wide mutex, then hands the written bytes back to
 * the cache so the next read needs no parse. ReadOnce bypasses the cache and parses into a reused
 * per-thread buffer.
 */
#include "platform/profile.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/atomic_file.h"
#include "platform/ini_document.h"
#include "platform/text.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kx700::profile {
namespace fs = std::filesystem;
using detail::IniIndex;

namespace {

// What identifies a version of a file on disk.
struct Stamp {
    // On Windows only size and mtimeNs are filled; the other fields stay 0 and always compare
    // equal.
    std::uintmax_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> StatFile(const fs::path& file) {
#ifndef _WIN32
    struct stat st {};
    // Only regular files get a stamp, so a missing file or a folder reads as absent.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    Stamp s;
    s.size = static_cast<std::uintmax_t>(st.st_size);
    // Seconds and nanoseconds are combined into one count, e.g. 5 s and 250 ns give 5000000250.
    s.mtimeNs = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.ctimeNs = std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;
    s.inode = st.st_ino;
    s.device = st.st_dev;
    return s;
#else
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    Stamp s;
    s.size = fs::file_size(file, ec);
    s.mtimeNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(fs::last_write_time(file, ec).time_since_epoch()).count();
    return s;
#endif
}

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<const IniIndex> ParseBytes(std::string_view bytes) {
    return std::make_shared<const IniIndex>(detail::Decode(bytes).body);
}

// File times have a coarse granularity (a few milliseconds on Linux, two
// seconds on FAT), so a file changed again within that time can show the same
// stamp. Entries whose file changed this recently are confirmed by content.
constexpr std::int64_t kRacyWindowNs = 2'000'000'000;
// At most 64 files are kept, and the least recently used is evicted; files above 8 MiB are parsed
// but never kept.
constexpr std::size_t kMaxEntries = 64;
constexpr std::size_t kMaxCachedBytes = 8u << 20;

class ParseCache {
public:
    std::shared_ptr<const IniIndex> get(const fs::path& file, std::string& problem) {
        std::lock_guard lock(mutex_);
        const std::string key = file.lexically_normal().string();
        const std::optional<Stamp> stamp = StatFile(file);
        // A missing or too large file drops its entry and yields no index. Only too large sets
        // `problem`, so a missing file reads as all defaults.
        if (!stamp || stamp->size > kMaxFileBytes) {
            if (stamp) problem = fileio::TooLargeMessage(file, kMaxFileBytes);
            entries_.erase(key);
            return nullptr;
        }
        auto it = entries_.find(key);
        if (it != entries_.end() && it->second.stamp == *stamp) {
            Entry& e = it->second;
            // The stamp is relied on only when the entry was filled at least kRacyWindowNs after
            // the file's mtime: mtime 10 s and filled at 13 s passes, while filled at 11 s
            // rereads.
            if (stamp->mtimeNs + kRacyWindowNs <= e.filledNs) {
                e.lastUse = ++tick_;
                return e.index;
            }
            // `now` is taken before the read, so filledNs never claims a time later than when the
            // bytes were seen.
            const std::int64_t now = NowNs();
            ++reads_;
            std::optional<std::string> bytes = fileio::ReadWholeFile(file, nullptr, kMaxFileBytes);
            // With the same bytes, the old index stands and the entry's fill time moves on.
            // Different or unreadable bytes fall through to a full parse.
            if (bytes && *bytes == e.fileBytes()) {
                e.filledNs = now;
                e.lastUse = ++tick_;
                return e.index;
            }
        }
        const std::int64_t now = NowNs();
        ++reads_;
        std::string error;
        std::optional<std::string> bytes = fileio::ReadWholeFile(file, &error, kMaxFileBytes);
        if (!bytes) {
            // Grown past the limit since the look above; unreadable reads like a missing file.
            if (error == fileio::TooLargeMessage(file, kMaxFileBytes)) problem = error;
            return nullptr;
        }
        // A plain UTF-8 file is its own text: the index takes the bytes, and
        // the entry compares against the index's text instead of a copy.
        const bool plain = detail::IsPlainUtf8(*bytes);
        const std::size_t size = bytes->size();
        // A file that is not plain UTF-8 keeps its raw bytes, because its decoded body differs
        // from what a reread returns.
        std::string kept = plain ? std::string() : *bytes;
        auto index = std::make_shared<const IniIndex>(detail::DecodeBody(std::move(*bytes)));
        // The stamp stored is the one taken before the read.
        store(key, *stamp, now, std::move(kept), index, size, plain);
        return index;
    }

    // Records what a write just put on disk, so the next read needs no parse.
    void put(const fs::path& file, std::string bytes, std::string_view body) {
        std::lock_guard lock(mutex_);
        const std::string key = file.lexically_normal().string();
        const std::optional<Stamp> stamp = StatFile(file);
        if (!stamp) {
            entries_.erase(key);
            return;
        }
        // `bytes` are the encoded file and `body` the decoded text, so bytesAreText is false.
        // filledNs is the moment right after the write, so the next get falls in the racy window
        // and confirms by rereading.
        const std::size_t size = bytes.size();
        store(key, *stamp, NowNs(), std::move(bytes), std::make_shared<const IniIndex>(std::string(body)), size, false);
    }

    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

    // Counts every file read made by get, including confirmation rereads; a cache hit counts none.
    std::uint64_t reads() {
        std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    struct Entry {
        Stamp stamp;
        std::int64_t filledNs = 0;
        std::string bytes;  // empty when they are the index's text
        bool bytesAreText = false;
        std::shared_ptr<const IniIndex> index;
        std::uint64_t lastUse = 0;
        // The bytes the file held when the entry was filled, taken from the index when they are
        // its text.
        std::string_view fileBytes() const { return bytesAreText ? index->body() : std::string_view(bytes); }
    };

    void store(const std::string& key, const Stamp& stamp, std::int64_t filledNs, std::string bytes,
               std::shared_ptr<const IniIndex> index, std::size_t fileSize, bool bytesAreText) {
        // An oversized file also drops any older entry under its key.
        if (fileSize > kMaxCachedBytes) {
            entries_.erase(key);
            // Oversized files are parsed per read and not kept; `index` still
            // serves the caller of get().
            return;
        }
        // Evicts only when the cache is full and the key is new, so replacing an existing key
        // never evicts. The scan is linear over at most 64 entries.
        if (entries_.size() >= kMaxEntries && entries_.find(key) == entries_.end()) {
            auto oldest = entries_.begin();
            for (auto i = entries_.begin(); i != entries_.end(); ++i) {
                if (i->second.lastUse < oldest->second.lastUse) oldest = i;
            }
            entries_.erase(oldest);
        }
        Entry& e = entries_[key];
        e.stamp = stamp;
        e.filledNs = filledNs;
        e.bytes = std::move(bytes);
        e.bytesAreText = bytesAreText;
        e.index = std::move(index);
        e.lastUse = ++tick_;
    }

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t tick_ = 0;
    std::uint64_t reads_ = 0;
};

// Built on first use; initialising a function-local static is thread-safe.
ParseCache& Cache() {
    static ParseCache cache;
    return cache;
}

// Read-modify-write of a file must not interleave with another one.
std::mutex& WriteMutex() {
    // One mutex serves every file, and only within this process.
    static std::mutex m;
    return m;
}

// Cuts `value` as a buffer of `size` would, keeping one place for its end: size 5 keeps what
// TruncateUtf16 allows for 4, and size 0 gives empty.
std::string_view LimitToBuffer(std::string_view value, std::size_t size) {
    if (size == 0) return {};
    return text::TruncateUtf16(value, size - 1);
}

}  // namespace

// After a UTF-16LE byte order mark, the units must be whole, non-zero and correctly paired: D83D
// then DE00 passes, while a lone DC00 or a trailing D83D fails. Anything else is decoded and must
// be well-formed UTF-8 without NUL.
bool IsProfileText(std::string_view bytes) {
    const bool utf16 = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                       static_cast<unsigned char>(bytes[1]) == 0xFE;
    if (utf16) {
        if (bytes.size() % 2 != 0) return false;  // half a code unit at the end
        bool highPending = false;
        for (std::size_t i = 2; i < bytes.size(); i += 2) {
            const auto unit = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                                         (static_cast<unsigned char>(bytes[i + 1]) << 8));
            const bool high = unit >= 0xD800 && unit < 0xDC00;
            const bool low = unit >= 0xDC00 && unit < 0xE000;
            if (unit == 0 || (low && !highPending) || (highPending && !low)) return false;
            highPending = high;
        }
        return !highPending;
    }
    const detail::IniText text = detail::Decode(bytes);
    return text.body.find('\0') == std::string::npos && text::IsWellFormedUtf8(text.body);
}

// `problem_` is set only for a file that is too large.
Snapshot::Snapshot(const fs::path& file) { index_ = Cache().get(file, problem_); }

namespace {

// The file's bytes into `buffer`, whose room is kept from call to call; false
// for a file that reads as missing (absent, not a regular file, unreadable).
bool ReadInto(const fs::path& file, std::string& buffer, std::string& problem) {
    std::string error;
    if (fileio::ReadRegularFile(file, buffer, &error, kMaxFileBytes)) return true;
    if (error == fileio::TooLargeMessage(file, kMaxFileBytes)) problem = error;
    return false;
}

}  // namespace

void Snapshot::ReadOnce(const fs::path& file, const std::function<void(const Snapshot&)>& use) {
    // The per-thread buffer keeps its capacity across calls. A nested call from inside `use` reads
    // into `own` instead, and only the call that took the shared buffer frees it on exit.
    thread_local std::string shared;
    thread_local bool sharedInUse = false;
    // A read inside `use` must not overwrite the text its caller still reads.
    std::string own;
    std::string& buffer = sharedInUse ? own : shared;
    const bool took = !sharedInUse;
    sharedInUse = true;
    struct Release {
        bool took;
        ~Release() {
            if (took) sharedInUse = false;
        }
    } release{took};
    Snapshot s;
    // A plain UTF-8 file is indexed with the Borrow tag over `buffer`, skipping the DecodeBody
    // copy. The snapshot is only handed to `use`, never returned.
    if (ReadInto(file, buffer, s.problem_)) {
        if (detail::IsPlainUtf8(buffer)) {
            s.index_ = std::make_shared<const IniIndex>(IniIndex::Borrow{}, buffer);
        } else {
            s.index_ = std::make_shared<const IniIndex>(detail::DecodeBody(buffer));
        }
    }
    use(s);
}

Snapshot Snapshot::Parse(std::string_view bytes) {
    Snapshot s;
    s.index_ = ParseBytes(bytes);
    return s;
}

std::optional<Snapshot> Snapshot::OfText(std::string_view bytes) {
    if (!IsProfileText(bytes)) return std::nullopt;
    return Parse(bytes);
}

std::string Snapshot::readString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                 std::size_t size) const {
    return std::string(readView(section, key, defaultValue, size));
}

std::string_view Snapshot::readView(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::size_t size) const {
    // Without an index (missing or too large file), every key reads as its default.
    const std::optional<std::string_view> value = index_ ? index_->find(section, key) : std::nullopt;
    return LimitToBuffer(value.value_or(defaultValue), size);
}

std::int32_t Snapshot::readInt(std::string_view section, std::string_view key, std::size_t size) const {
    // The text is read under the same size limit before ParseDecimal; an absent key parses the
    // empty default.
    return text::ParseDecimal(readString(section, key, "", size));
}

std::string ReadString(const fs::path& file, std::string_view section, std::string_view key,
                       std::string_view defaultValue, std::size_t size) {
    // Each call takes its own Snapshot, which means its own cache lookup and stat.
    return Snapshot(file).readString(section, key, defaultValue, size);
}

std::int32_t ReadInt(const fs::path& file, std::string_view section, std::string_view key, std::size_t size) {
    return Snapshot(file).readInt(section, key, size);
}

Status WriteString(const fs::path& file, std::string_view section, std::string_view key, std::string_view value) {
    return Batch(file).set(section, key, value).commit();
}

Batch::Batch(fs::path file) : file_(std::move(file)) {}

Batch& Batch::set(std::string_view section, std::string_view key, std::string_view value) {
    // Only the first refusal is kept, naming the file and up to 40 units of the section. The op is
    // still queued, but commit writes nothing once a refusal exists.
    if (refused_.empty() && (text::HasLineBreak(section) || text::HasLineBreak(key) || text::HasLineBreak(value))) {
        refused_ = "refused to write a line break into " + file_.string() + " [" +
                   std::string(text::TruncateUtf16(section, 40)) + "]";
    }
    ops_.push_back(Op{std::string(section), std::string(key), std::string(value)});
    return *this;
}

Batch& Batch::set(std::string_view section, std::string_view key, std::int64_t value) {
    // Written as decimal text, e.g. -5 as "-5".
    return set(section, key, std::to_string(value));
}

Status Batch::commit() {
    if (!refused_.empty()) return Status::Error(refused_);
    // An empty batch returns before any read or write.
    if (ops_.empty()) return Status::Ok();
    std::lock_guard lock(WriteMutex());
    std::string readError;
    // A file too large to be read is not replaced either: what it holds is not known.
    const std::optional<std::string> before = fileio::ReadWholeFile(file_, &readError, kMaxFileBytes);
    // A missing file reads with no error and starts from empty text; any read error, including too
    // large, aborts.
    if (!before && !readError.empty()) return Status::Error(readError);

    // `text` keeps what Decode found besides the body, so Encode rebuilds the file from it.
    detail::IniText text = detail::Decode(before ? *before : std::string());
    detail::IniEditor editor(text.body);
    // Ops apply in the order set() was called.
    for (const Op& op : ops_) editor.set(op.section, op.key, op.value);
    text.body = editor.body();
    std::string after = detail::Encode(text);
    // Unchanged content is not rewritten, so the file's stamp and its cache entry stay valid.
    if (before && after == *before) return Status::Ok();

    if (Status s = fileio::ReplaceFile(file_, after); !s.ok()) return s;
    // This runs only after a successful replace; a failed one leaves the cache to find the file as
    // it is on disk.
    Cache().put(file_, std::move(after), text.body);
    return Status::Ok();
}

void DropCache() { Cache().clear(); }

std::uint64_t FileReads() { return Cache().reads(); }

}  // namespace kx700::profile
