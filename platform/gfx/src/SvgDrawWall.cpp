#include "SvgDrawWall.h"

#include "SvgBudget.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace gfx::codec {

namespace {

struct Processes {
    std::mutex mutex;
    std::vector<std::unique_ptr<SvgDrawProcess>> idle;
    std::optional<SvgDrawWall::Replacement> replacement;
    std::optional<SvgDrawProcess::Limits> limits;
    // Counts the program's replacements: a process started before one is not kept after it.
    std::uint64_t programs{0};

    // Idle processes started by a process this one was forked from are not this one's to use or end.
    void forgetInherited() {
        std::erase_if(idle, [](const auto& process) { return !process->usable(); });
    }
};

// Never destroyed: a drawing on a global queue may still be handing its process back while this process
// exits. The idle processes then see their socket close and end by themselves.
Processes& processes() {
    static auto* shared = new Processes;
    return *shared;
}

} // namespace

SvgDrawProcess::Limits SvgDrawWall::limitsFor(std::size_t documentBytes, int width, int height) {
    const std::uint64_t canvas = std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0)) * 4;
    const std::uint64_t layers = std::max(SvgBudget::kMaxPixelBytes, canvas + SvgBudget::kLayerMargin);
    return {kCpuSeconds, kWallSeconds, kBaseAddressSpace + documentBytes + canvas + layers};
}

std::filesystem::path SvgDrawWall::programPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SvgDrawWall::programPath), &info) && info.dli_fname)
        return std::filesystem::path(info.dli_fname).parent_path() / "corvane-svg-draw";
    return {};
}

namespace {

// A new process of the drawing program (or of its replacement); `programs` tells which one it runs.
std::unique_ptr<SvgDrawProcess> startDrawingProcess(Processes& shared, std::uint64_t* programs) {
    std::optional<SvgDrawWall::Replacement> replacement;
    {
        const std::lock_guard lock(shared.mutex);
        replacement = shared.replacement;
        *programs = shared.programs;
    }
    return replacement ? SvgDrawProcess::start(replacement->program, replacement->arguments)
                       : SvgDrawProcess::start(SvgDrawWall::programPath());
}

// Keeps `process` for the next drawing when there is room and it still runs the current program; whether it
// was kept (else it is ended).
bool keepIdle(Processes& shared, std::unique_ptr<SvgDrawProcess> process, std::uint64_t programs) {
    if (!process->usable())
        return false;
    const std::lock_guard lock(shared.mutex);
    if (shared.programs != programs || shared.idle.size() >= SvgDrawWall::kIdleProcesses)
        return false;
    shared.idle.push_back(std::move(process));
    return true;
}

} // namespace

SvgDrawWall::Result SvgDrawWall::draw(std::span<const std::uint8_t> document, int width, int height,
                                      double viewportWidth, double viewportHeight,
                                      const SvgDrawProcess::Take& take) {
    Processes& shared = processes();
    std::unique_ptr<SvgDrawProcess> process;
    std::uint64_t programs = 0;
    SvgDrawProcess::Limits limits = limitsFor(document.size(), width, height);
    {
        const std::lock_guard lock(shared.mutex);
        shared.forgetInherited();
        if (!shared.idle.empty()) {
            process = std::move(shared.idle.back());
            shared.idle.pop_back();
        }
        programs = shared.programs;
        if (shared.limits)
            limits = *shared.limits;
    }
    if (!process) {
        process = startDrawingProcess(shared, &programs);
        if (!process)
            return {};
    }
    Result result{process->draw(document, width, height, viewportWidth, viewportHeight, limits, take),
                  process->pid()};
    keepIdle(shared, std::move(process), programs);
    return result;
}

pid_t SvgDrawWall::startAhead() {
    Processes& shared = processes();
    {
        const std::lock_guard lock(shared.mutex);
        shared.forgetInherited();
        if (shared.idle.size() >= kIdleProcesses)
            return 0;
    }
    std::uint64_t programs = 0;
    auto process = startDrawingProcess(shared, &programs);
    if (!process)
        return 0;
    const pid_t pid = process->pid();
    return keepIdle(shared, std::move(process), programs) ? pid : 0;
}

void SvgDrawWall::endIdleProcesses() {
    std::vector<std::unique_ptr<SvgDrawProcess>> ending;
    {
        Processes& shared = processes();
        const std::lock_guard lock(shared.mutex);
        shared.forgetInherited();
        ending.swap(shared.idle);
    }
}

void SvgDrawWall::replaceProgramForTesting(std::optional<Replacement> replacement) {
    {
        Processes& shared = processes();
        const std::lock_guard lock(shared.mutex);
        shared.replacement = std::move(replacement);
        ++shared.programs;
    }
    endIdleProcesses();
}

void SvgDrawWall::replaceLimitsForTesting(std::optional<SvgDrawProcess::Limits> limits) {
    Processes& shared = processes();
    const std::lock_guard lock(shared.mutex);
    shared.limits = limits;
}

} // namespace gfx::codec
