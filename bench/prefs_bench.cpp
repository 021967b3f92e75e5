// One frame of preference traffic: 100 writes and the end-of-frame commit.
// Target: under 0.5 ms per frame.
#include "platform/store/CurrencyStore.h"
#include "platform/store/PreferenceStore.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace talon;

namespace {

// Times two ways of writing to a PreferenceStore on disk: a frame of 100 mixed writes ended by one
// commit, and a single coin added through CurrencyStore. Each benchmark declares its BenchDir
// before the store, so the store is destroyed first and the directory removed after it.
struct BenchDir {
    std::filesystem::path path;
    BenchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "talon-bench-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in this buffer, so path can only be taken
        // from it afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~BenchDir() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the program.
        std::filesystem::remove_all(path, ec);
    }
};

void FrameOf100WritesAndCommit(benchmark::State& state) {
    BenchDir dir;
    PreferenceStore store(dir.path / "prefs.db");
    std::vector<std::string> keys;
    for (int i = 0; i < 100; ++i)
        keys.push_back("key_" + std::to_string(i));
    int frame = 0;
    for (auto _ : state) {
        // Gives every key a new value each frame: key_5 gets 6, then 7; key_60 gets 0.5, then 1.0.
        ++frame;
        for (int i = 0; i < 100; ++i) {
            if (i < 60)
                store.setInt(keys[i], frame + i);
            else if (i < 80)
                store.setFloat(keys[i], static_cast<float>(frame) * 0.5f);
            else
                store.setString(keys[i], "value " + std::to_string(frame));
        }
        store.commitFrame();
    }
    // Counts writes, so the reported rate is per write while the time is per frame.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(FrameOf100WritesAndCommit)->Unit(benchmark::kMicrosecond);

// A coin change: the record is saved and flushed with a full sync.
void CoinChangeWithFlush(benchmark::State& state) {
    BenchDir dir;
    PreferenceStore store(dir.path / "prefs.db");
    CurrencyStore wallet(store);
    for (auto _ : state)
        wallet.add(CurrencyStore::coins, 1);
}
BENCHMARK(CoinChangeWithFlush)->Unit(benchmark::kMicrosecond);

} // namespace
