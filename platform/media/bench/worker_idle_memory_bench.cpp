// What the app's process and its workers hold once the app is idle after one session of outside data: the
// shape menu's 32 built-in shapes drawn as icons (two queues, their workers started ahead as the shape
// screen does), a 12-MP shape mask, a downloaded cover's 90 frames at a cover cell's size (170 × 226
// points at scale 3), and a 12-MP HEIC photo opened; then nothing for kIdleSeconds, the run loop waiting
// on the real clock as the app's does. Each iteration is one fresh process of this program doing that
// session; this one then reads, from outside, the resident and proportional set sizes of that process and
// of its workers (its children), and ends it.
//
// The session keeps nothing it drew (the pictures would be the same in every build, and last round's build
// refuses HEIC): what is left is what the platform keeps for itself, its workers, the buffers kept for them
// and its caches (the cover's player stays in the animation cache, as the cover list leaves it).
//
// The same file builds in an earlier tree, so that builds can be measured side by side
// (platform/bench/README.md, "Idle workers").
#include <media/AnimationPlayer.h>
#include <media/FolderImageProvider.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <core/RunLoop.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Past the workers' idle time (30 s without a request), with room for the session's last request to end.
constexpr double kIdleSeconds = 35;
constexpr int kPhotoWidth = 4032, kPhotoHeight = 3024;
constexpr int kCellWidth = 510, kCellHeight = 678;
constexpr const char* kSessionArgument = "--idle-session";

// The source tree: this file's name is relative to the build folder, two above the program.
const fs::path& sourceRoot() {
    static const fs::path root = [] {
        const fs::path source(__FILE__);
        if (source.is_absolute())
            return source.parent_path() / "../../..";
        return fs::read_symlink("/proc/self/exe").parent_path() / "../.." / source.parent_path() / "../../..";
    }();
    return root;
}

std::vector<Bytes> builtInShapes() {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(sourceRoot() / "app/resources/Shape/Basic"))
        paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<Bytes> shapes;
    for (const auto& path : paths) {
        std::ifstream file(path, std::ios::binary);
        shapes.emplace_back((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    return shapes;
}

gfx::ImageDecoder::Options networkSvg() {
    gfx::ImageDecoder::Options options;
    options.allowSvg = true;
    return options;
}

// The session, in the fresh process: false when a step that every build does failed.
bool session(const fs::path& photo) {
    // The shape screen starts its drawing workers; its menu then opens each shape on one of two queues.
    gfx::ImageDecoder::prepareSvgDrawing();
    const auto shapes = builtInShapes();
    std::atomic<bool> failed{false};
    auto openEvery = [&](std::size_t first) {
        for (std::size_t i = first; i < shapes.size(); i += 2) {
            const auto natural = gfx::ImageDecoder::svgSize(shapes[i], networkSvg());
            if (!natural || !gfx::ImageDecoder::renderSvg(shapes[i], *natural, networkSvg()))
                failed = true;
        }
    };
    std::thread other(openEvery, std::size_t(1));
    openEvery(0);
    other.join();
    if (failed || shapes.size() != 32)
        return false;
    if (!gfx::ImageDecoder::renderSvg(shapes.front(), gfx::Size{4000, 3000}, networkSvg()))
        return false;

    const fs::path cover = sourceRoot() / "app/home/tests/fixtures/cover";
    {
        const auto player = media::AnimationPlayer::fromFile(
            cover / "data.json", std::make_shared<media::FolderImageProvider>(cover));
        if (!player)
            return false;
        for (int frame = 0; frame < player->frameCount(); ++frame) {
            if (!player->render(frame, kCellWidth, kCellHeight))
                return false;
        }
    }
    // Refused by a build that does not open HEIF files; the photo is not kept either way.
    (void)gfx::ImageDecoder::decodeFile(photo);
    core::RunLoop::main().runUntil([] { return false; }, kIdleSeconds);
    return true;
}

// A 12-MP photo-like picture (smooth, a little noise) as the HEIC file heif-enc codes at quality 80, made
// once per run from a Y4M file of its own.
fs::path makePhoto(const fs::path& folder) {
    const fs::path y4m = folder / "photo.y4m";
    {
        std::ofstream out(y4m, std::ios::binary);
        out << "YUV4MPEG2 W" << kPhotoWidth << " H" << kPhotoHeight << " F30:1 Ip A1:1 C420jpeg\nFRAME\n";
        std::vector<char> plane(std::size_t(kPhotoWidth) * kPhotoHeight);
        std::uint32_t seed = 1;
        for (int y = 0; y < kPhotoHeight; ++y)
            for (int x = 0; x < kPhotoWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                plane[std::size_t(y) * kPhotoWidth + x] = char(
                    std::clamp(int(128 + 100 * std::sin(x * 0.003) * std::cos(y * 0.004)) + noise, 0, 255));
            }
        out.write(plane.data(), std::streamsize(plane.size()));
        std::vector<char> chroma(std::size_t(kPhotoWidth / 2) * (kPhotoHeight / 2));
        for (int y = 0; y < kPhotoHeight / 2; ++y)
            for (int x = 0; x < kPhotoWidth / 2; ++x)
                chroma[std::size_t(y) * (kPhotoWidth / 2) + x] = char(96 + x * 64 / (kPhotoWidth / 2));
        out.write(chroma.data(), std::streamsize(chroma.size()));
        for (int y = 0; y < kPhotoHeight / 2; ++y)
            for (int x = 0; x < kPhotoWidth / 2; ++x)
                chroma[std::size_t(y) * (kPhotoWidth / 2) + x] = char(96 + y * 64 / (kPhotoHeight / 2));
        out.write(chroma.data(), std::streamsize(chroma.size()));
    }
    const fs::path heic = folder / "IMG_0001.HEIC";
    const std::string command = "heif-enc -q 80 -o '" + heic.string() + "' '" + y4m.string() + "' >/dev/null";
    if (std::system(command.c_str()) != 0 || !fs::exists(heic))
        return {};
    fs::remove(y4m);
    return heic;
}

struct Footprint {
    double rssMB{0};
    double pssMB{0};
};

std::optional<Footprint> footprintOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    if (!in)
        return std::nullopt;
    Footprint footprint;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name;
        double kB = 0;
        fields >> name >> kB;
        if (name == "Rss:")
            footprint.rssMB = kB / 1024;
        else if (name == "Pss:")
            footprint.pssMB = kB / 1024;
    }
    return footprint;
}

std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && state != 'Z')
            found.push_back(pid_t(std::stoi(name)));
    }
    return found;
}

// The run's own folder (the photo), removed at its end.
const fs::path& scratchFolder() {
    static const fs::path folder = [] {
        const fs::path made =
            fs::temp_directory_path() / ("corvane-idle-bench-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

void BM_IdleMemoryAfterSession(benchmark::State& state) {
    static const fs::path photo = makePhoto(scratchFolder());
    if (photo.empty()) {
        state.SkipWithError("heif-enc did not make the photo");
        return;
    }
    Footprint app, workers;
    double workerCount = 0;
    for (auto _ : state) {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const std::string photoPath = photo.string();
        char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(kSessionArgument),
                        const_cast<char*>(photoPath.c_str()), nullptr};
        pid_t child = -1;
        const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        if (spawned != 0) {
            state.SkipWithError("the session's process did not start");
            return;
        }
        char said[16] = {};
        const ssize_t got = ::read(fromChild[0], said, sizeof said - 1);
        bool idle = got > 0 && std::string_view(said).starts_with("idle");
        if (idle) {
            app = footprintOf(child).value_or(Footprint{});
            workers = {};
            const auto found = childrenOf(child);
            workerCount = double(found.size());
            for (pid_t worker : found) {
                const auto footprint = footprintOf(worker).value_or(Footprint{});
                workers.rssMB += footprint.rssMB;
                workers.pssMB += footprint.pssMB;
            }
        }
        const auto left = childrenOf(child);
        // Its end closes its workers' sockets, and they end by themselves; the next round waits for that.
        ::close(toChild[1]);
        ::close(fromChild[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (int tries = 0; tries < 500 && std::any_of(left.begin(), left.end(),
                                                       [](pid_t pid) { return ::kill(pid, 0) == 0; });
             ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!idle || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the session failed");
            return;
        }
    }
    state.counters["total_rss_mb"] = app.rssMB + workers.rssMB;
    state.counters["total_pss_mb"] = app.pssMB + workers.pssMB;
    state.counters["app_rss_mb"] = app.rssMB;
    state.counters["app_pss_mb"] = app.pssMB;
    state.counters["workers_rss_mb"] = workers.rssMB;
    state.counters["workers_pss_mb"] = workers.pssMB;
    state.counters["workers"] = workerCount;
}

BENCHMARK(BM_IdleMemoryAfterSession)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kSessionArgument) == 0) {
        if (!session(argv[2]))
            return 1;
        std::cout << "idle" << std::endl;
        // Stays as it is until the measurer is done with it.
        char ignored;
        while (::read(0, &ignored, 1) > 0) {
        }
        // Without the static objects' destruction, which threads of the libraries may still use.
        ::_exit(0);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(scratchFolder(), ignored);
    return 0;
}
