#include "core/machine_init.h"

#include "core/machine.h"
#include "core/start_list.h"
#include "core/startup.h"
#include "core/unique_fd.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sstream>
#include <tuple>

namespace winsim::init
{
namespace
{
// The name and the option spec are the registration's literals.
struct Registered
{
    int order;
    const char* name;
    Step step;
    const char* spec;
};

constinit StartList<Registered, 16> g_steps{"init steps"};

// The database exists with every area's tables.
void CreateDatabase(const Options&)
{
    machine::Db();
}
} // namespace

std::optional<std::string> Options::Value(const std::string& name) const
{
    auto it = m_values.find(name);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

bool Options::Flag(const std::string& name) const
{
    return m_values.count(name) != 0;
}

WINSIM_AT_START bool RegisterStep(int order, const char* name, Step step, const char* optionSpec)
{
    g_steps.Add({order, name, step, optionSpec ? optionSpec : ""});
    return true;
}

std::map<std::string, bool> AcceptedOptions()
{
    std::map<std::string, bool> accepted;
    for (const auto& s : g_steps)
    {
        std::stringstream in(s.spec);
        std::string item;
        while (std::getline(in, item, ','))
        {
            if (item.empty())
                continue;
            bool takesValue = item.back() == ':';
            if (takesValue)
                item.pop_back();
            accepted[item] = takesValue;
        }
    }
    return accepted;
}

void RunAll(const Options& options)
{
    // One init of a machine at a time: a second one started meanwhile waits, then finds the
    // machine made and only completes what is missing.
    const auto lockPath = machine::Prefix() / "init.lock";
    UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    int rc = lock.Valid() ? ::flock(lock.Get(), LOCK_EX) : -1;
    while (rc != 0 && errno == EINTR)
        rc = ::flock(lock.Get(), LOCK_EX);
    if (rc != 0)
        throw std::runtime_error("init: cannot lock " + lockPath.string() + ": " + std::strerror(errno));
    std::vector<Registered> steps(g_steps.begin(), g_steps.end());
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Registered& a, const Registered& b) { return a.order < b.order; });
    for (const auto& s : steps)
        s.step(options);
}

WINSIM_INIT_STEP(0, CreateDatabase, "");
} // namespace winsim::init
