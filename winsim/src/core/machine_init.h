// What `winsim init` writes into a new machine. Each area of the layer registers the step
// that sets up its part (the registry's roots, the users and sessions, the services Windows
// has, the version profile), with the options it takes:
//
//     WINSIM_INIT_STEP(20, InitUsers, "user:,admin,no-admin");
//
// An option spec is a comma-separated list of names; a name ending in ':' takes a value.
#pragma once

#include "core/internal_export.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace winsim::init
{
class Options
{
public:
    std::optional<std::string> Value(const std::string& name) const;
    bool Flag(const std::string& name) const;
    void Set(const std::string& name, const std::string& value) { m_values[name] = value; }

private:
    std::map<std::string, std::string> m_values;
};

using Step = void (*)(const Options&);

bool RegisterStep(int order, const char* name, Step step, const char* optionSpec);
// Every option the steps accept: name -> takes a value.
WINSIM_INTERNAL std::map<std::string, bool> AcceptedOptions();
// Runs every step in order; a step reports failure by throwing std::runtime_error.
WINSIM_INTERNAL void RunAll(const Options& options);
} // namespace winsim::init

#define WINSIM_INIT_STEP(order, step, spec)                                                        \
    static const bool WINSIM_INIT_CONCAT(winsim_init_, __LINE__) =                                 \
        ::winsim::init::RegisterStep(order, #step, step, spec)
#define WINSIM_INIT_CONCAT_INNER(a, b) a##b
#define WINSIM_INIT_CONCAT(a, b) WINSIM_INIT_CONCAT_INNER(a, b)
