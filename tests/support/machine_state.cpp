#include "machine_state.h"

#include "programs.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace rxtest
{
namespace
{
// UTF-16LE text (after its byte-order mark) as UTF-8.
std::string FromUtf16(const std::string& bytes)
{
    std::string out;
    for (size_t at = bytes.size() >= 2 && bytes[0] == '\xff' && bytes[1] == '\xfe' ? 2 : 0; at + 1 < bytes.size();
         at += 2)
    {
        unsigned code = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
        if (code >= 0xD800 && code < 0xDC00 && at + 3 < bytes.size())
        {
            const unsigned low = static_cast<unsigned char>(bytes[at + 2]) | static_cast<unsigned char>(bytes[at + 3]) << 8;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            at += 2;
        }
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800)
            out += {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
        else if (code < 0x10000)
            out += {static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | (code >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (code & 0x3F))};
        else
            out += {static_cast<char>(0xF0 | code >> 18), static_cast<char>(0x80 | (code >> 12 & 0x3F)),
                    static_cast<char>(0x80 | (code >> 6 & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
    }
    return out;
}

// The keys and values of a .reg text: each value line whole (its continued lines joined), a
// named value of `anyData` with its data left out.
void ReadRegText(const std::string& text, const std::set<std::string>& anyData,
                 std::map<std::string, std::set<std::string>>& keys)
{
    std::istringstream lines(text);
    std::set<std::string>* values = nullptr;
    std::string pending;
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!pending.empty())
            line = pending + line.substr(line.find_first_not_of(' '));
        pending.clear();
        if (!line.empty() && line.back() == '\\' && (line[0] == '"' || line[0] == '@' || line[0] == ' '))
        {
            pending = line.substr(0, line.size() - 1);
            continue;
        }
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
        {
            values = &keys[line.substr(1, line.size() - 2)];
            continue;
        }
        if (!values || line.empty() || (line[0] != '"' && line[0] != '@'))
            continue;
        for (const auto& name : anyData)
            if (line.rfind("\"" + name + "\"=", 0) == 0)
                line = "\"" + name + "\"=<any>";
        values->insert(line);
    }
}

std::string Bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void ReadServices(const std::filesystem::path& prefix, std::map<std::string, std::string>& services)
{
    std::istringstream lines(Winsim({"sc", "query", "type=", "all", "state=", "all"}, prefix).output);
    std::string name;
    const std::regex state("^\\s*STATE\\s*:\\s*\\d+\\s+(\\S+)");
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("SERVICE_NAME: ", 0) == 0)
            name = line.substr(14, line.find_last_not_of(' ') - 13);
        else if (std::regex_search(line, match, state) && !name.empty())
            services[name] = match[1];
    }
}

void ReadEvents(const std::filesystem::path& prefix, std::map<std::string, int>& events)
{
    const std::string text = Winsim({"events"}, prefix).output;
    const std::regex id(" id=(\\d+) "); // after the process's "pid=" and the category
    for (auto at = std::sregex_iterator(text.begin(), text.end(), id); at != std::sregex_iterator(); ++at)
        ++events[(*at)[1]];
}

// The rows of the table "warning" and the integrity check; opened for writing, as the product
// opens it, so that what a killed writer left half done is rolled back first.
void ReadDatabase(const std::filesystem::path& prefix, MachineState& state)
{
    const auto path = prefix / "drive_c" / "Program Files" / "Korvalenti" / "Brindlex" / "rxclevent.db";
    if (!std::filesystem::exists(path))
    {
        state.database = "missing";
        return;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    {
        state.database = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return;
    }
    auto text = [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0] ? values[0] : "";
        return 0;
    };
    std::string check, rows = "0";
    if (sqlite3_exec(db, "PRAGMA integrity_check", text, &check, nullptr) != SQLITE_OK)
        check = sqlite3_errmsg(db);
    state.database = check;
    if (sqlite3_exec(db, "SELECT count(*) FROM warning", text, &rows, nullptr) == SQLITE_OK)
        state.warnings = std::stoi(rows);
    sqlite3_close(db);
}

template <class Map> void CompareMaps(const char* what, const Map& expected, const Map& actual, std::string& out)
{
    for (const auto& [name, value] : expected)
        if (!actual.count(name))
            out += std::string(what) + " missing: " + name + "\n";
    for (const auto& [name, value] : actual)
        if (!expected.count(name))
            out += std::string(what) + " added: " + name + "\n";
}
} // namespace

bool IsBelow(const std::string& key, const std::string& root)
{
    // The export names the root key in full.
    const std::string full = root.rfind("HKLM\\", 0) == 0 ? "HKEY_LOCAL_MACHINE" + root.substr(4) : root;
    return key.size() >= full.size() && (key.size() == full.size() || key[full.size()] == '\\') &&
           std::equal(full.begin(), full.end(), key.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

MachineState ReadMachineState(const std::filesystem::path& prefix, const std::vector<std::string>& keys,
                              const std::set<std::string>& anyData)
{
    MachineState state;
    // One export of the whole of HKLM (what the owner may not read is left out of it) costs less
    // than one for each key.
    const auto file = prefix / "state.reg";
    if (Winsim({"reg", "export", "HKLM", file.string(), "/y"}, prefix).status == 0)
        ReadRegText(FromUtf16(Bytes(file)), anyData, state.keys);
    std::filesystem::remove(file);
    std::erase_if(state.keys, [&](const auto& key) {
        return std::none_of(keys.begin(), keys.end(), [&](const std::string& root) { return IsBelow(key.first, root); });
    });
    // A service a verb started or stopped on its way out may still be on its way (the engine's,
    // started by its update): its state is read once it has settled.
    for (int i = 0; i < 400; ++i)
    {
        state.services.clear();
        ReadServices(prefix, state.services);
        if (std::none_of(state.services.begin(), state.services.end(),
                         [](const auto& service) { return service.second.find("_PENDING") != std::string::npos; }))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ReadEvents(prefix, state.events);
    ReadDatabase(prefix, state);
    return state;
}

std::string Differences(const MachineState& expected, const MachineState& actual)
{
    std::string out;
    CompareMaps("key", expected.keys, actual.keys, out);
    for (const auto& [key, values] : expected.keys)
    {
        auto found = actual.keys.find(key);
        if (found == actual.keys.end())
            continue;
        for (const auto& value : values)
            if (!found->second.count(value))
                out += "[" + key + "] missing or changed: " + value + "\n";
        for (const auto& value : found->second)
            if (!values.count(value))
                out += "[" + key + "] added or changed: " + value + "\n";
    }
    CompareMaps("service", expected.services, actual.services, out);
    for (const auto& [name, state] : expected.services)
        if (auto found = actual.services.find(name); found != actual.services.end() && found->second != state)
            out += "service " + name + ": " + found->second + ", not " + state + "\n";
    if (expected.events != actual.events)
    {
        auto list = [](const std::map<std::string, int>& events) {
            std::string text;
            for (const auto& [id, count] : events)
                text += " " + id + "x" + std::to_string(count);
            return text.empty() ? std::string(" none") : text;
        };
        out += "events:" + list(actual.events) + ", not" + list(expected.events) + "\n";
    }
    if (expected.warnings != actual.warnings)
        out += "warning records: " + std::to_string(actual.warnings) + ", not " + std::to_string(expected.warnings) + "\n";
    if (expected.database != actual.database)
        out += "rxclevent.db: " + actual.database + ", not " + expected.database + "\n";
    return out;
}

void WaitForPrograms(const std::filesystem::path& prefix)
{
    // A row of `winsim ps`: pid, parent, session, user, image (a machine path for its programs).
    const std::regex program("^\\s*\\d+\\s+\\d+\\s+([1-9]\\d*)\\s+.*\\s[A-Za-z]:\\\\");
    for (int i = 0; i < 1000; ++i)
    {
        const std::string list = Winsim({"ps"}, prefix).output;
        std::istringstream lines(list);
        bool running = false;
        for (std::string line; std::getline(lines, line) && !running;)
            running = std::regex_search(line, program);
        if (!running)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
} // namespace rxtest
