// The cost of one settings call: two opens, one read and one write of the file, on a typical
// settings file of twenty fields.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <vorn/Save.h>

namespace {

class SettingsDirectory {
public:
	SettingsDirectory()
	{
		const char* base = std::getenv("TMPDIR");
		fPath = std::string(base != nullptr ? base : "/tmp") + "/vorn-bench-XXXXXX";
		if (mkdtemp(fPath.data()) == nullptr)
			std::abort();
	}
	~SettingsDirectory()
	{
		unlink((fPath + "/bench.settings").c_str());
		rmdir(fPath.c_str());
	}
	BPath Path() const { return BPath(fPath.c_str()); }

private:
	std::string fPath;
};

void
FillSettings(MSave& save, const BPath& directory)
{
	for (int i = 0; i < 20; i++) {
		std::string name = "field " + std::to_string(i);
		save.AddString(directory, "bench.settings", name.c_str(), "a typical value", true);
	}
}

void
BM_FindFloatExisting(benchmark::State& state)
{
	SettingsDirectory directory;
	MSave save("bench");
	FillSettings(save, directory.Path());
	float value = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(save.FindFloat(directory.Path(), "bench.settings", "volume",
			&value, 0.5f));
}
BENCHMARK(BM_FindFloatExisting);

void
BM_AddStringReplacing(benchmark::State& state)
{
	SettingsDirectory directory;
	MSave save("bench");
	FillSettings(save, directory.Path());
	for (auto _ : state)
		benchmark::DoNotOptimize(save.AddString(directory.Path(), "bench.settings", "field 7",
			"another value", true));
}
BENCHMARK(BM_AddStringReplacing);

} // namespace
