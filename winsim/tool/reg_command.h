// The operations of `winsim reg`, each given the arguments after its name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace winsim::tool::reg
{
// The switches of one operation: "/v NAME" and the like, in any case, with "/" or "-".
class Switches
{
public:
    // Reads `args` after the operation's positional arguments. `withValue` and `flags` name
    // the switches allowed (without their "/"). False with a message for anything else and
    // for a switch given twice; "/reg:32" and "/reg:64" are taken (the machine has one view).
    bool Parse(const std::vector<std::string>& args, size_t first, const std::vector<std::string>& withValue,
               const std::vector<std::string>& flags, std::string& error);
    bool Has(const std::string& name) const { return m_values.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const;

private:
    std::map<std::string, std::string> m_values;
};

int Query(const std::vector<std::string>& args);
int Add(const std::vector<std::string>& args);
int Delete(const std::vector<std::string>& args);
int Import(const std::vector<std::string>& args);
int Export(const std::vector<std::string>& args);

// Prints the line to stderr and returns 1.
int Error(const std::string& message);
// "ERROR: Invalid syntax." with the operation's usage; returns 1.
int Syntax(const std::string& operation, const std::string& detail = std::string());
// The operation's usage (every operation's for ""), asked for with "/?": on stdout; returns 0.
int Help(const std::string& operation);
// "The operation completed successfully." on stdout; returns 0.
int Done();
// Asks "<question> (Yes/No)?" on a terminal; without one the answer is no.
bool Confirm(const std::string& question);
} // namespace winsim::tool::reg
