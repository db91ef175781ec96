// Whether the machine's database can be trusted: SQLite's quick check reads every page (a few
// milliseconds for a small machine's database, and as many more as it has pages). A sound
// answer is kept beside the database with what it and its log were then, and holds while both
// are unchanged; and with the machine server that was running then, and holds while that
// server runs, however the machine's programs change the database meanwhile: their writes are
// SQLite's, which keep it sound, and one user's writes cost the other users' commands no check.
// So the database is checked again once per run of the server (and so after an end that was
// not clean), and when its files changed while no server ran.
#include "core/store_check.h"

#include "core/machine.h"
#include "core/machine_socket.h"
#include "core/sqlite_library.h"
#include "core/unique_fd.h"

#include <winsim/unique_resource.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winsim::machine
{
namespace
{
struct ConnectionTraits
{
    using Type = sqlite3*;
    static Type Null() { return nullptr; }
    static bool Valid(Type db) { return db != nullptr; }
    static int Close(Type db) { return sqlite::Api().close_v2(db); }
    static constexpr int kClosedOk = SQLITE_OK;
};
struct StatementTraits
{
    using Type = sqlite3_stmt*;
    static Type Null() { return nullptr; }
    static bool Valid(Type st) { return st != nullptr; }
    static int Close(Type st) { return sqlite::Api().finalize(st); }
    static constexpr int kClosedOk = SQLITE_OK;
};

// One file as the kernel describes it: a write to it, a cut, a replacement, a change of its
// times each change the line (a write sets the change time, which no caller can set back).
std::string Describe(const struct stat& st, bool withChangeTime)
{
    char line[160];
    std::snprintf(line, sizeof line, "%llu %llu %lld %lld.%09ld", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec);
    std::string text = line;
    if (withChangeTime)
    {
        std::snprintf(line, sizeof line, " %lld.%09ld", static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
        text += line;
    }
    return text;
}

// The database and the pages its log holds (they are the database too, and stay in the log while
// any program of the machine keeps the database open): empty when the database cannot be read.
// An empty log is left out: every connection's last close cuts it again. So is the log's change
// time: SQLite gives the log its database's owner at every open as root, which sets it; a
// damaged page of the log fails its checksum and is not read, so the check cannot see it anyway.
struct Files
{
    bool ok = false;
    struct stat db{};
    bool logHoldsPages = false;
    struct stat log{};
};

Files Stat(const std::filesystem::path& folder)
{
    Files files;
    files.ok = ::stat((folder / "machine.db").c_str(), &files.db) == 0;
    files.logHoldsPages = ::stat((folder / "machine.db-wal").c_str(), &files.log) == 0 && files.log.st_size != 0;
    return files;
}

std::string FileState(const Files& files)
{
    if (!files.ok)
        return {};
    return Describe(files.db, true) + " | " + (files.logHoldsPages ? Describe(files.log, false) : "-") + "\n";
}

// Whether the files' last change is old enough that any later write gets another change time,
// also where the file system keeps times in coarse steps.
bool Settled(const Files& files)
{
    timespec now{};
    constexpr time_t kCoarsestStep = 2; // seconds
    auto settled = [&](const timespec& changed) { return changed.tv_sec + kCoarsestStep < now.tv_sec; };
    return files.ok && clock_gettime(CLOCK_REALTIME, &now) == 0 && settled(files.db.st_ctim) &&
           (!files.logHoldsPages || settled(files.log.st_mtim));
}

// The machine server running now, as its socket describes it (the socket is made anew by each
// run of the server), when one answers there: empty when none does. The database's own file
// is part of it, so that a database put in place of the one found sound is checked.
std::string RunningServer(const std::filesystem::path& folder, const Files& files)
{
    struct stat st{};
    sockaddr_un address{};
    UniqueFd folderFd;
    if (!files.ok || ::stat((folder / "server.sock").c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
        !MachineSocketAddress(folder, address, folderFd))
        return {};
    UniqueFd probe(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!probe || ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    char line[160];
    std::snprintf(line, sizeof line, "server %llu %llu %lld.%09ld db %llu %llu\n",
                  static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                  static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec,
                  static_cast<unsigned long long>(files.db.st_dev), static_cast<unsigned long long>(files.db.st_ino));
    return line;
}

std::string StampOf(const std::filesystem::path& folder)
{
    UniqueFd fd(::open((folder / kSoundStamp).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    char line[512];
    const ssize_t n = fd ? ::read(fd.Get(), line, sizeof line) : -1;
    return n > 0 ? std::string(line, static_cast<size_t>(n)) : std::string();
}

// Keeps the state the database was sound in; a stamp that cannot be written is only not kept.
void Stamp(const std::filesystem::path& folder, const std::string& state)
{
    const auto stamp = folder / kSoundStamp;
    auto written = stamp;
    written += "." + std::to_string(::getpid());
    {
        UniqueFd fd(::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd || ::write(fd.Get(), state.data(), state.size()) != static_cast<ssize_t>(state.size()))
        {
            ::unlink(written.c_str());
            return;
        }
    }
    if (::rename(written.c_str(), stamp.c_str()) != 0)
        ::unlink(written.c_str());
}

// A damage SQLite reports as an error rather than as lines of the check.
bool IsDamage(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}
} // namespace

std::optional<std::string> MachineStoreDamage()
{
    const auto folder = PrefixPath();
    const Files files = Stat(folder);
    const std::string before = FileState(files);
    // The stamp: the files' state it was found sound in ("-" when they were still changing),
    // then the server that was running then ("-" for none).
    const std::string stamp = StampOf(folder);
    const size_t lineEnd = stamp.find('\n');
    const std::string stampedFiles = stamp.substr(0, lineEnd + 1), stampedServer = stamp.substr(lineEnd + 1);
    if (!before.empty() && stampedFiles == before)
        return std::nullopt; // unchanged since it was found sound
    const std::string server = stampedServer.size() > 2 ? RunningServer(folder, files) : std::string();
    if (!server.empty() && stampedServer == server)
        return std::nullopt; // the server that ran when it was found sound still runs
    const auto& api = sqlite::Api();
    sqlite::OwnStoreScope own;
    const auto file = (folder / "machine.db").string();
    UniqueResource<ConnectionTraits> db;
    const int opened = api.open_v2(file.c_str(), db.Out(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite's words for a damage, or nothing for a failure of another kind (a busy or missing
    // file), which the command meets and reports as its own.
    auto damage = [&](int rc) -> std::optional<std::string> {
        if (!IsDamage(rc))
            return std::nullopt;
        return std::string(db ? api.errmsg(db.Get()) : api.errstr(rc));
    };
    if (opened != SQLITE_OK)
        return damage(opened);
    api.busy_timeout(db.Get(), 30000);
    UniqueResource<StatementTraits> st;
    int rc = api.prepare_v2(db.Get(), "PRAGMA quick_check", -1, st.Out(), nullptr);
    if (rc != SQLITE_OK)
        return damage(rc);
    // The check answers one row "ok", or a row for each fault it found.
    std::string faults;
    while ((rc = api.step(st.Get())) == SQLITE_ROW)
    {
        const auto* text = reinterpret_cast<const char*>(api.column_text(st.Get(), 0));
        // A fault's row may begin with the line of the schema it is in ("*** in database main ***").
        std::string row = text ? text : "";
        for (size_t start = 0; start <= row.size();)
        {
            size_t end = row.find('\n', start);
            if (end == std::string::npos)
                end = row.size();
            const std::string line = row.substr(start, end - start);
            start = end + 1;
            if (line.empty() || line == "ok" || line.rfind("*** in database", 0) == 0)
                continue;
            faults += (faults.empty() ? "" : "; ") + line;
        }
    }
    if (rc != SQLITE_DONE)
        return damage(rc);
    if (!faults.empty())
        return faults;
    const Files after = Stat(folder);
    const bool settled = !before.empty() && Settled(after) && FileState(after) == before;
    const std::string serverNow = RunningServer(folder, after);
    if (settled || !serverNow.empty())
        Stamp(folder, (settled ? before : std::string("-\n")) + (serverNow.empty() ? std::string("-\n") : serverNow));
    return std::nullopt;
}

std::string MachineStoreDamageMessage(const std::string& damage)
{
    const auto file = PrefixPath() / "machine.db";
    return "the machine's database " + file.string() + " is damaged (SQLite: " + damage +
           "); stop the machine ('winsim server --stop'), move machine.db and its -wal and -shm files aside "
           "and make the machine again with 'winsim init', then restore its registry from a .reg export "
           "('winsim reg import FILE') if you have one";
}
} // namespace winsim::machine
