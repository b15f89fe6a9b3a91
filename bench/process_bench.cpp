// Start-up of the whole process: chromaweave-render from exec to its exit
// after the first rendered frame (--steps 2: with frame skipping the first
// step does not render), full screen at 1920x1080, so this is an upper
// bound of exec to the first frame. The frame is written, to /dev/null as
// Y4M, since a frame that nothing writes is not drawn. Wall time per run; the children's CPU
// time is the cpu_ms counter.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

double children_cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// A folder holding settings.ini for a full-screen run, removed at exit.
const std::string& run_folder() {
    static const std::string folder = [] {
        char name[] = "/tmp/cw-bench-XXXXXX";
        const char* made = mkdtemp(name);
        std::string path = made ? made : "/tmp";
        std::ofstream(path + "/settings.ini") << "Windowed = 0\r\n";
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(run_folder(), ec);
        });
        return path;
    }();
    return folder;
}

void BM_first_frame(benchmark::State& state) {
    const std::string folder = run_folder();
    std::vector<std::string> args = {
        CW_RENDER_TOOL, "--quiet",   "--seed", "1", "--steps",   "2",        "--at", "2",
        "--y4m",        "/dev/null", "--jobs", "1", "--desktop", "1920x1080"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const double cpu_before = children_cpu_ms();
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start chromaweave-render");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("chromaweave-render failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    state.counters["cpu_ms"] = benchmark::Counter((children_cpu_ms() - cpu_before) /
                                                  static_cast<double>(state.iterations()));
}

BENCHMARK(BM_first_frame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
