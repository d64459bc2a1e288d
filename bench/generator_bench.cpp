// The whole program text of a full field: 40 rows, every row a card, number cards among them.
#include "cards/DeviceManager.h"
#include "cards/ProgramGenerator.h"
#include "support/FakeCardField.h"

#include <benchmark/benchmark.h>

namespace {

using testing_support::FakeCardField;

// Loops, waits with typed numbers, outputs and beeps from every card set, one card per row.
FakeCardField fullField() {
    const PlacedCard pattern[] = {
        {0, 4, ""},   {2, 8, "3"},   {0, 0, ""}, {2, 2, "2.5"}, {0, 1, ""}, {2, 2, "1"},
        {2, 9, ""},   {1, 0, ""},    {2, 0, ""}, {1, 9, ""},    {2, 3, ""}, {2, 10, ""},
        {2, 2, "12"}, {2, 11, ""},   {2, 4, ""}, {0, 2, ""},    {2, 5, ""}, {1, 14, ""},
        {2, 8, "10"}, {2, 2, "0.5"}, {2, 9, ""}, {0, 5, ""},
    };
    std::vector<FakeCardField::Row> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({pattern[i % std::size(pattern)]});
    return FakeCardField(std::move(rows));
}

void generateProgram(benchmark::State& state, Target target) {
    DeviceManager::getInstance()->target = static_cast<int>(target);
    const FakeCardField field = fullField();
    ProgramGenerator generator(field);
    std::size_t bytes = 0;
    for (auto _ : state) {
        generator.reset();
        while (auto chunk = generator.next()) {
            bytes += chunk->text.size();
            benchmark::DoNotOptimize(chunk->text.data());
        }
    }
    state.counters["bytes/program"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
    DeviceManager::getInstance()->init();
}

} // namespace

BENCHMARK_CAPTURE(generateProgram, jam, Target::jam)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(generateProgram, latte, Target::latte)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
