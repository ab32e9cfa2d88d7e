#pragma once

#include <core/FileManager.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>

// Sets an environment variable (or removes it with nothing) for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
        if (const char* old = std::getenv(m_name.c_str()))
            m_old = old;
        if (value)
            setenv(m_name.c_str(), value->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ~ScopedEnvironment() {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A folder (its path holds a space) of small programs standing in for desktop tools. A recording
// program writes its arguments, each ended by a NUL byte, to "<name>.args" in the folder, and the target
// of its standard input to "<name>.stdin", then exits with the given status after sleeping the given
// seconds. Only shell built-ins are used, so the folder may be the whole PATH.
class ScriptFolder {
public:
    ScriptFolder() {
        std::string pattern = (core::FileManager::temporaryDirectory() / "desk tools XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~ScriptFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    void addRecorder(const std::string& name, int exitStatus = 0, int sleepSeconds = 0) {
        const std::string base = (m_path / name).string();
        std::string script = "#!/bin/sh\n";
        script += "stdin_target=$(/usr/bin/readlink /proc/$$/fd/0)\n";
        script += "printf '%s' \"$stdin_target\" > '" + base + ".stdin'\n";
        script += ": > '" + base + ".args'\n";
        script += "for a in \"$@\"; do printf '%s\\0' \"$a\" >> '" + base + ".args'; done\n";
        if (sleepSeconds > 0)
            script += "/bin/sleep " + std::to_string(sleepSeconds) + "\n: > '" + base + ".done'\n";
        script += "exit " + std::to_string(exitStatus) + "\n";
        write(name, script);
    }

    // A program that prints `text` and exits 0.
    void addPrinter(const std::string& name, const std::string& text) {
        write(name, "#!/bin/sh\nprintf '%s' '" + text + "'\n");
    }

    // The arguments a recorder received (without the program name), or nothing when it did not run.
    std::optional<std::vector<std::string>> arguments(const std::string& name) const {
        auto text = read(name + ".args");
        if (!text)
            return std::nullopt;
        std::vector<std::string> arguments;
        std::size_t start = 0;
        for (std::size_t at = 0; at < text->size(); ++at) {
            if ((*text)[at] == '\0') {
                arguments.push_back(text->substr(start, at - start));
                start = at + 1;
            }
        }
        return arguments;
    }

    // True once a recorder that sleeps has woken up and is about to exit.
    bool finished(const std::string& name) const {
        return std::filesystem::exists(m_path / (name + ".done"));
    }

    std::optional<std::string> standardInput(const std::string& name) const { return read(name + ".stdin"); }

    // PATH with this folder first.
    std::string pathFirst() const {
        const char* old = std::getenv("PATH");
        return m_path.string() + (old ? ":" + std::string(old) : "");
    }

private:
    void write(const std::string& name, const std::string& script) {
        auto file = m_path / name;
        std::ofstream(file) << script;
        chmod(file.c_str(), 0700);
    }

    std::optional<std::string> read(const std::string& name) const {
        std::ifstream in(m_path / name, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path m_path;
};
