// Resource lookups through FileUtils as the game makes them on every daub (a sound and a particle
// sheet by relative name, through the search paths), found and missing, beside one stat() of the
// resolved file: the least a lookup that asks the file system costs. The ratios are printed at the
// end.
//
//   taskset -c 2 build/release/bench/service/files_bench
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/service/FileUtils.h"

namespace {

// Two search folders, the asked-for file in the second, as the game's art folder follows the
// downloads folder.
struct Folders {
    std::string root = (std::filesystem::temp_directory_path() /
                        ("ovantis-files-bench-" + std::to_string(::getpid())))
                           .string();
    Folders() {
        std::filesystem::create_directories(root + "/first");
        std::filesystem::create_directories(root + "/second/sounds");
        std::ofstream(root + "/second/sounds/daub.mp3") << "daub";
        engine::FileUtils::getInstance()->setSearchPaths({root + "/first", root + "/second"});
    }
    ~Folders() {
        engine::FileUtils::getInstance()->setSearchPaths({});
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

void BM_FullPathForFilename(benchmark::State& state) {
    Folders folders;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string name = state.range(0) ? "sounds/daub.mp3" : "sounds/absent.mp3";
    for (auto _ : state) benchmark::DoNotOptimize(files->isFileExist(name));
    state.SetLabel(state.range(0) ? "found" : "missing");
}
BENCHMARK(BM_FullPathForFilename)->ArgName("found")->Arg(1)->Arg(0);

void BM_StatOnce(benchmark::State& state) {
    Folders folders;
    const std::string path = folders.root + "/second/sounds/daub.mp3";
    for (auto _ : state) {
        struct stat info;
        benchmark::DoNotOptimize(::stat(path.c_str(), &info));
    }
}
BENCHMARK(BM_StatOnce);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                cpu_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double stat = cpu_["BM_StatOnce"];
        for (const char* name :
             {"BM_FullPathForFilename/found:1", "BM_FullPathForFilename/found:0"})
            if (cpu_.count(name) && stat > 0)
                std::printf("ratio %s / BM_StatOnce = %.2f\n", name, cpu_[name] / stat);
    }

private:
    std::map<std::string, double> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
