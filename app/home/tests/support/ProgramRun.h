#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hometest {

// How a run of the Corvane program ended and what it wrote.
struct ProgramRun {
    int exitCode{-1};
    std::string output;
    std::string errors;
};

// Starts the program with `arguments`, its environment being ours with `set` values replaced or added and
// `unset` names removed; its output and errors go to "program.out" and "program.err" in `scratch`. The
// process id, or 0 when it could not start; the caller waits for it.
inline pid_t startProgram(const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& set,
                          const std::vector<std::string>& unset, const std::filesystem::path& scratch) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        bool dropped = set.count(name) > 0;
        for (const auto& gone : unset)
            dropped = dropped || gone == name;
        if (!dropped)
            environment.push_back(text);
    }
    for (const auto& [name, value] : set)
        environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> argumentCopies = arguments;
    std::vector<char*> argv;
    for (auto& text : argumentCopies)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    std::filesystem::path out = scratch / "program.out";
    std::filesystem::path err = scratch / "program.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Runs the program as startProgram() starts it and blocks until it ends.
inline ProgramRun runProgram(const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& set,
                             const std::vector<std::string>& unset, const std::filesystem::path& scratch) {
    ProgramRun run;
    pid_t pid = startProgram(arguments, set, unset, scratch);
    if (pid == 0)
        return run;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    run.output = read(scratch / "program.out");
    run.errors = read(scratch / "program.err");
    return run;
}

} // namespace hometest
