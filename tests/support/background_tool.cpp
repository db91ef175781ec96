#include "background_tool.h"

#include <csignal>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace rxtest
{
BackgroundTool::BackgroundTool(const std::filesystem::path& bin, const std::filesystem::path& prefix,
                               std::vector<std::string> args)
{
    int out[2];
    if (pipe(out) != 0)
        return;
    std::string prefixVariable = "WINSIM_PREFIX=" + prefix.string();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("WINSIM_PREFIX=", 0) != 0)
            env.push_back(*e);
    env.push_back(prefixVariable.data());
    env.push_back(nullptr);
    std::string tool = (bin / "winsim").string();
    args.insert(args.begin(), "winsim");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&m_pid, tool.c_str(), &actions, nullptr, argv.data(), env.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        m_line += c;
    close(out[0]);
}

BackgroundTool::~BackgroundTool()
{
    End(SIGTERM);
}

void BackgroundTool::End(int signal)
{
    if (m_pid <= 0)
        return;
    kill(m_pid, signal);
    waitpid(m_pid, &m_status, 0);
    m_pid = -1;
}
} // namespace rxtest
